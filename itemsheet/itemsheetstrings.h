#pragma once

// The item details control's string table: user-visible texts keyed by their resource numbers.
// Constant data; any thread; an unknown number gives an empty text.
#include <QString>

class ItemSheetStrings {
public:
    enum Id {
        ProductName = 101,
        NameCaption = 102,
        SourceCaption = 103,
        DescriptionCaption = 104,
        TagsCaption = 105,
        Suggest = 106,
        LinkSeparator = 107,
        PopularTags = 108,
        EditContent = 109,
        Thumbnail = 110,
        Percent = 111,
        NothingToSuggest = 112,
        PopularTagsCaption = 113,
        PickerTagsCaption = 114,
        Ok = 115,
        Cancel = 116,
        ConverterMissing = 117,
        ConverterFailed = 118,
        ConverterTimedOut = 119,
        ConverterStopped = 120,
        ConverterNoOutput = 121,
        ConverterCannotWrite = 122,
        EditHtmlCaption = 123,
        Save = 124,
        PageLoadStatus = 125,
        PageNotPrepared = 126,
        PageTimedOut = 127,
        PageSaveFailed = 128,
        EditorMissing = 129,
        PageNotDrawn = 130,
    };

    static QString text(int id);
};
