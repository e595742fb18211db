/*
 * Finds a file type's description and icon in Qt's MIME database by extension and keeps each
 * answer per exact spelling for the process's life.
 */
#include "ui/filetypeinfo.h"

#include <QHash>
#include <QMimeDatabase>

FileTypeInfo FileTypeInfo::of(const QString& extension)
{
    const qsizetype dot = extension.indexOf(QLatin1Char('.'));
    // No dot, or a dot as the last character ("jpg", "x."), gives an unknown type.
    if (dot < 0 || dot + 1 >= extension.size())
        return {};
    // By the extension as spelled: a few types differ only in letter case (".C", ".c").
    static QHash<QString, FileTypeInfo> known;
    const QString key = extension.mid(dot);
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    // Unknown types are kept as well, so they are not looked up again.
    return *known.insert(key, lookUp(key));
}

FileTypeInfo FileTypeInfo::lookUp(const QString& extension)
{
    FileTypeInfo info;
    const QMimeType type
        = QMimeDatabase().mimeTypeForFile(QStringLiteral("item") + extension, QMimeDatabase::MatchExtension);
    // An extension that matches nothing yields the default type, which counts as unknown.
    if (!type.isValid() || type.isDefault())
        return info;
    info.m_description = type.comment();
    info.m_icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    return info;
}

QString FileTypeInfo::extensionOf(const QString& path)
{
    // Either separator counts, so "C:\dir.x\file" has no extension: its last dot comes before its
    // last backslash.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot <= slash ? QString() : path.mid(dot);
}

bool FileTypeInfo::isImageExtension(const QString& extension)
{
    static const QStringList images = { QStringLiteral(".gif"), QStringLiteral(".jpg"), QStringLiteral(".png"),
        QStringLiteral(".bmp"), QStringLiteral(".jpeg") };
    return images.contains(extension, Qt::CaseInsensitive);
}
