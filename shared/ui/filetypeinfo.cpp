#include "filetypeinfo.h"

#include <QMimeDatabase>

FileTypeInfo FileTypeInfo::of(const QString& extension)
{
    FileTypeInfo info;
    const qsizetype dot = extension.indexOf(QLatin1Char('.'));
    if (dot < 0 || dot + 1 >= extension.size())
        return info;
    const QMimeType type
        = QMimeDatabase().mimeTypeForFile(QStringLiteral("item") + extension.mid(dot), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return info;
    info.m_description = type.comment();
    info.m_icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    return info;
}

QString FileTypeInfo::extensionOf(const QString& path)
{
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
