#pragma once

// The editor's command numbers: the toolbar buttons, the "Clean" menu's items and the string table
// entries that hold their texts and tool tips share them.
namespace MarkupCommand {
enum Id : int {
    FontName = 107,
    FontSize = 108,
    Cut = 109,
    Copy = 110,
    Paste = 111,
    Undo = 112,
    Highlight = 113,
    Bold = 114,
    Italic = 115,
    AlignLeft = 116,
    Center = 117,
    AlignRight = 118,
    Underline = 119,
    LineSeparator = 120,
    Numbering = 121,
    Bullets = 122,
    DecreaseIndent = 123,
    IncreaseIndent = 124,
    DeleteSelection = 125,
    SelectAll = 126,
    TextColor = 127,
    TextBackgroundColor = 128,
    MorselBackgroundColor = 129,
    RightToLeft = 130,
    LeftToRight = 131,
    AddHyperlink = 132,
    InsertImage = 133,
    Save = 134,
    ChangeFormatting = 135,
    RemoveScripts = 136,
    RemoveTables = 137,
    RemoveFonts = 138,
    RemoveBackground = 139,
    RemoveFormatting = 140,
    ConvertToTextOnly = 141,
    ApplyMyFormat = 142,
};
}

namespace MarkupString {
enum Id : int {
    EditorCaption = 100,
    RemoveScriptsQuestion = 105,
    RemoveScriptsCaption = 106,
    ScriptsRemoved = 107,
    FramesNotSupported = 108,
};
}
