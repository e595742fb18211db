/*
 * Turns numeric ids into the editor's English texts: captions, messages and command labels. It
 * also builds the items of the font size box and the statuses shown while saving. All texts are
 * fixed in code; an id with no entry gives an empty string rather than an error.
 */
#include "markupstrings.h"

#include "markupdeskids.h"

#include <QHash>
#include <QStringList>

QString MarkupStrings::text(int id)
{
    // The table is built once, on the first call, and shared by later calls. MarkupString and
    // MarkupCommand values share one key space here, so a new id must not equal any id already
    // listed.
    static const QHash<int, QString> texts {
        { MarkupString::EditorCaption, QStringLiteral("Vistrel HTML Editor") },
        { MarkupString::RemoveScriptsQuestion,
            QStringLiteral("Removing scripts is recommended only if you are experiencing errors while viewing the "
                           "Morsel in your web browser.\n\nAre you sure you want to remove all scripts from this "
                           "Morsel?") },
        { MarkupString::RemoveScriptsCaption, QStringLiteral("Remove Scripts") },
        { MarkupString::ScriptsRemoved, QStringLiteral("All Scripts from this Morsel were removed.") },
        { MarkupString::FramesNotSupported, QStringLiteral("Feature not supported in pages that contain frames.") },
        { MarkupCommand::Cut, QStringLiteral("Cut") },
        { MarkupCommand::Copy, QStringLiteral("Copy") },
        { MarkupCommand::Paste, QStringLiteral("Paste") },
        { MarkupCommand::Undo, QStringLiteral("Undo") },
        { MarkupCommand::Highlight, QStringLiteral("Highlight") },
        { MarkupCommand::Bold, QStringLiteral("Bold") },
        { MarkupCommand::Italic, QStringLiteral("Italic") },
        { MarkupCommand::AlignLeft, QStringLiteral("Align Left") },
        { MarkupCommand::Center, QStringLiteral("Center") },
        { MarkupCommand::AlignRight, QStringLiteral("Align Right") },
        { MarkupCommand::Underline, QStringLiteral("Underline") },
        { MarkupCommand::LineSeparator, QStringLiteral("Line Separator") },
        { MarkupCommand::Numbering, QStringLiteral("Numbering") },
        { MarkupCommand::Bullets, QStringLiteral("Bullets") },
        { MarkupCommand::DecreaseIndent, QStringLiteral("Decrease Indent") },
        { MarkupCommand::IncreaseIndent, QStringLiteral("Increase Indent") },
        { MarkupCommand::DeleteSelection, QStringLiteral("Delete Selection") },
        { MarkupCommand::SelectAll, QStringLiteral("Select All") },
        { MarkupCommand::TextColor, QStringLiteral("Text Color") },
        { MarkupCommand::TextBackgroundColor, QStringLiteral("Text Background Color") },
        { MarkupCommand::MorselBackgroundColor, QStringLiteral("Morsel Background Color") },
        { MarkupCommand::RightToLeft, QStringLiteral("Right to Left") },
        { MarkupCommand::LeftToRight, QStringLiteral("Left to Right") },
        { MarkupCommand::AddHyperlink, QStringLiteral("Add Hyperlink") },
        { MarkupCommand::InsertImage, QStringLiteral("Insert Image") },
        { MarkupCommand::Save, QStringLiteral("Save") },
        { MarkupCommand::ChangeFormatting, QStringLiteral("Change Formatting") },
        { MarkupCommand::RemoveScripts, QStringLiteral("Remove Scripts") },
        { MarkupCommand::RemoveTables, QStringLiteral("Remove Tables") },
        { MarkupCommand::RemoveFonts, QStringLiteral("Remove Fonts") },
        { MarkupCommand::RemoveBackground, QStringLiteral("Remove Background") },
        { MarkupCommand::RemoveFormatting, QStringLiteral("Remove Formatting") },
        { MarkupCommand::ConvertToTextOnly, QStringLiteral("Convert to Text Only") },
        { MarkupCommand::ApplyMyFormat, QStringLiteral("Apply My Format") },
    };
    // value() returns a default-constructed, empty QString for an id with no entry, for example an
    // id added to an enum without a text here.
    return texts.value(id);
}

QStringList MarkupStrings::fontSizeItems()
{
    // Each point size pairs with its 1-based position. The loop bound of 7 must match this array's
    // length.
    static const int points[] = { 8, 10, 12, 14, 18, 24, 36 };
    // "Normal" comes first, so the numbered sizes sit at indexes 1 to 7 of the list.
    QStringList items { QStringLiteral("Normal") };
    // For example, i = 0 gives "1 (8 pt)" and i = 6 gives "7 (36 pt)".
    for (int i = 0; i < 7; ++i)
        items.append(QStringLiteral("%1 (%2 pt)").arg(i + 1).arg(points[i]));
    return items;
}

QString MarkupStrings::saveStatus(int code)
{
    // Codes follow the save order reported by MorselSaver::progress. Code 0, negative codes and
    // any code above 4 give an empty status.
    switch (code) {
    case 1:
        return QStringLiteral("Saving Images...");
    case 2:
        return QStringLiteral("Saving Scripts...");
    case 3:
        return QStringLiteral("Saving Style Sheets...");
    case 4:
        return QStringLiteral("Done");
    default:
        return {};
    }
}
