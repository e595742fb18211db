#pragma once

// What an item is, decided from its flags and the extension of its address, and the file-name
// helpers that decision uses. Stateless; any thread; nothing fails.
#include <QString>

class ItemKind {
public:
    enum Kind : int {
        Page = 0,
        OtherFile = 1,
        Picture = 2,
        Link = 3,
    };

    // A link when isLink; else a page when isPage or the url ends in ".htm"; else a picture when
    // isImage(url); else another file.
    static Kind decide(const QString& url, bool isPage, bool isLink);
    // ".gif", ".jpg", ".bmp" or ".jpeg", ignoring case; ".png" pictures are uploaded as they are.
    static bool isImage(const QString& url);
    // ".doc", ".docx" or ".odt", ignoring case: the documents the converter reads.
    static bool isWordDocument(const QString& url);
    // The text from the last "." of the file name, with the dot; empty when the name has none. Dots
    // of folder names do not count.
    static QString extension(const QString& path);
    // The path without extension().
    static QString withoutExtension(const QString& path);
};
