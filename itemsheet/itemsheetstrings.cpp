/*
 * Maps string resource numbers to English texts through one table built on first use.
 */
#include "itemsheetstrings.h"

#include <QHash>

QString ItemSheetStrings::text(int id)
{
    // A function-local static, built once on the first call; C++ makes that first build
    // thread-safe. Each Id of the enum has an entry. The texts with %1 or %2 are filled by the
    // caller with QString::arg: Percent with 75 gives "75%", and PageLoadStatus with 40 and a
    // status gives "40% - " followed by the status. PageTimedOut, PageSaveFailed, EditorMissing
    // and PageNotDrawn begin in lower case, worded to read after the colon of PageNotPrepared.
    static const QHash<int, QString> table {
        { ProductName, QStringLiteral("Vistrel") },
        { NameCaption, QStringLiteral("Give it a name") },
        { SourceCaption, QStringLiteral("Link") },
        { DescriptionCaption, QStringLiteral("Add a description") },
        { TagsCaption, QStringLiteral("Tag it so you or others can find it (Separate tags with a comma or space)") },
        { Suggest, QStringLiteral("Suggest") },
        { LinkSeparator, QStringLiteral("|") },
        { PopularTags, QStringLiteral("Popular Tags") },
        { EditContent, QStringLiteral("Edit Content") },
        { Thumbnail, QStringLiteral("Thumbnail") },
        { Percent, QStringLiteral("%1%") },
        { NothingToSuggest, QStringLiteral("Nothing to suggest. Please try and come up with tags of your own.") },
        { PopularTagsCaption, QStringLiteral("Your Popular Tags") },
        { PickerTagsCaption, QStringLiteral("Tags") },
        { Ok, QStringLiteral("OK") },
        { Cancel, QStringLiteral("Cancel") },
        { ConverterMissing, QStringLiteral("LibreOffice (soffice) was not found on the PATH") },
        { ConverterFailed, QStringLiteral("LibreOffice could not convert the document (exit code %1)") },
        { ConverterTimedOut, QStringLiteral("LibreOffice did not finish the conversion within %1 seconds") },
        { ConverterStopped, QStringLiteral("The conversion was cancelled") },
        { ConverterNoOutput, QStringLiteral("LibreOffice wrote no HTML page") },
        { ConverterCannotWrite, QStringLiteral("Cannot write the converted page to %1") },
        { EditHtmlCaption, QStringLiteral("Edit HTML") },
        { Save, QStringLiteral("Save") },
        { PageLoadStatus, QStringLiteral("%1% - %2") },
        { PageNotPrepared, QStringLiteral("The page could not be prepared: %1") },
        { PageTimedOut, QStringLiteral("it did not finish loading and saving within %1 seconds") },
        { PageSaveFailed, QStringLiteral("it could not be saved (%1)") },
        { EditorMissing, QStringLiteral("the HTML editor is not available (%1)") },
        { PageNotDrawn, QStringLiteral("its picture could not be drawn") },
    };
    return table.value(id);
}
