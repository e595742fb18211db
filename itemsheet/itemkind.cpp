/*
 * Classifies an item from its flags and the extension of its address; every helper shares one rule
 * for finding where the extension starts.
 */
#include "itemkind.h"

#include <QStringList>

namespace {

qsizetype extensionStart(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the last "/" counts. "a.b/c" gives -1, and "dir/x.JPG" gives the index of
    // ".JPG". With no slash at all, lastIndexOf gives -1, so any dot counts.
    return dot > path.lastIndexOf(QLatin1Char('/')) ? dot : -1;
}

bool hasExtension(const QString& path, const QStringList& extensions)
{
    // The comparison includes the dot and ignores case, so "X.HTM" matches ".htm".
    return extensions.contains(ItemKind::extension(path), Qt::CaseInsensitive);
}

}

ItemKind::Kind ItemKind::decide(const QString& url, bool isPage, bool isLink)
{
    // The link flag wins over both the page flag and the extension.
    if (isLink)
        return Link;
    if (isPage || hasExtension(url, { QStringLiteral(".htm") }))
        return Page;
    return isImage(url) ? Picture : OtherFile;
}

bool ItemKind::isImage(const QString& url)
{
    return hasExtension(
        url, { QStringLiteral(".gif"), QStringLiteral(".jpg"), QStringLiteral(".bmp"), QStringLiteral(".jpeg") });
}

bool ItemKind::isWordDocument(const QString& url)
{
    return hasExtension(url, { QStringLiteral(".doc"), QStringLiteral(".docx"), QStringLiteral(".odt") });
}

QString ItemKind::extension(const QString& path)
{
    const qsizetype start = extensionStart(path);
    return start < 0 ? QString() : path.mid(start);
}

QString ItemKind::withoutExtension(const QString& path)
{
    const qsizetype start = extensionStart(path);
    return start < 0 ? path : path.left(start);
}
