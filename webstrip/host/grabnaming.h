#pragma once

// The names a web grab hands to the agent and gives its files: the document name made from a
// selection's text or a page title, and the file name of a picture copied into the cache folder.
// Pure text work: any thread, nothing kept, nothing can fail.
#include <QString>
#include <QStringList>

class GrabNaming {
public:
    // Names handed to the agent keep at most this many characters.
    static constexpr int maxNameLength = 35;

    // A long text cut at a word before the limit (or at the limit), then trimmed; a short one whole.
    static QString shortened(const QString& text);
    // Unsafe characters and full stops become single spaces; trimmed; the first letter upper case.
    static QString cleaned(const QString& name);
    // The name of a selection: from its text, or from the page title when the text shortens to nothing.
    static QString selectionName(const QString& selectionText, const QString& title);
    // The name of a page or link grab: from the title.
    static QString pageName(const QString& title);

    // Percent-decodes an address up to its first "?" or "#"; the rest stays as it is.
    static QString decodedAddress(const QString& address);
    // The picture's file name from its address: the last path segment decoded, cut at "?", unsafe
    // characters as "-". When `realSuffixes` (the suffixes of the picture's real type, preferred first)
    // do not include the name's extension, the preferred one replaces it. Never empty, never "." or
    // "..", no control characters and at most 255 bytes, so it always names a file in one folder.
    static QString pictureName(const QString& address, const QStringList& realSuffixes = {});
    // The file name without its folder and its extension: what the agent gets as the picture's name.
    static QString baseName(const QString& path);

    // The seventeen characters never kept in a name.
    static bool isUnsafe(QChar c);
};
