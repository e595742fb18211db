#pragma once

// The item details control's resource numbers: its dialogs and their controls. Constants only:
// nothing is owned, any thread may read them, nothing can fail.
//
// Each number has one name here, and windows use the names. The numbers of user-visible texts are
// the keys of ItemSheetStrings.

namespace ItemSheetIds {

// The dialog templates the windows are made after.
namespace Dialog {
    enum Id : int {
        Item = 104,
        PopularTags = 105,
        EditHtml = 106,
    };
} // namespace Dialog

// The two buttons of a dialog: the one that accepts it and the one that closes it.
enum Button : int {
    OkButton = 1,
    CancelButton = 2,
};

// The children of the item window (dialog 104), which the layout tables name.
namespace Item {
    enum Control : int {
        SeparatorText = 201,
        NameBox = 202,
        DescriptionBox = 203,
        TagsBox = 204,
        SourceBox = 207,
        ProgressBar = 210,
        ProgressText = 211,
        EditContentLink = 217,
        PopularTagsLink = 218,
        SuggestLink = 219,
        NameCaption = 228,
        DescriptionCaption = 229,
        TagsCaption = 230,
        SourceCaption = 237,
        ThumbnailCaption = 238,
        ThumbnailList = 241,
    };
} // namespace Item

// The popular-tags picker (dialog 105).
namespace PopularTags {
    enum Control : int {
        TagList = 270,
        TagsCaption = 271,
    };
} // namespace PopularTags

// The "Edit HTML" dialog (dialog 106) around the HTML editor control; its buttons are OkButton
// ("Save") and CancelButton.
namespace EditHtml {
    enum Control : int {
        Editor = 209,
    };
} // namespace EditHtml

} // namespace ItemSheetIds
