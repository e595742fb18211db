/*
 * Lists one upload item's files: gather() names the main file, then adds an .htm page's pieces and
 * any side files found beside the thumbnail base, each through add(), which also sums totalSize.
 */
#include "service/uploadfilelist.h"

#include "core/documentrecord.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace {

const QStringList sideFileSuffixes
    = { QStringLiteral(".qz_card"), QStringLiteral(".qz_thumb"), QStringLiteral(".qz_icon") };

// The extension from the last "." of the file name, with the dot; empty when there is none.
QString extensionOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Example: "dir.v2/a.tar.gz" gives ".gz".
    return dot < 0 ? QString() : name.mid(dot);
}

QString withoutExtension(const QString& name)
{
    const QString extension = extensionOf(name);
    return name.left(name.size() - extension.size());
}

}

void UploadFileList::add(const QString& localPath, const QString& destination)
{
    const QFileInfo file(localPath);
    // A missing file adds size 0 and an invalid time.
    entries.append({ localPath, destination, file.size(), file.lastModified() });
    totalSize += file.size();
}

UploadFileList UploadFileList::gather(const QString& filePath, const QString& thumbnailBasePath,
    const QString& documentText, const std::function<QString()>& newName)
{
    UploadFileList list;
    DocumentRecord document;
    document.fromText(documentText);
    list.documentName = document.name;

    const QString extension = extensionOf(filePath);
    // Only ".htm", in any case, is a page; ".html" gets a unique name.
    const bool isPage = extension.compare(u".htm", Qt::CaseInsensitive) == 0;
    const QString unique = newName ? newName() : QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A page keeps its name so its pieces folder matches; "photo.JPG" becomes the unique name plus
    // ".JPG".
    const QString destination = isPage ? QFileInfo(filePath).fileName() : unique + extension;
    list.add(filePath, destination);

    const QString stem = withoutExtension(destination);
    if (isPage) {
        // "/x/page.htm" gives "/x/page_files"; files directly in it, hidden ones too, are added in
        // name order.
        const QString resourceFolder = filePath.left(filePath.size() - extension.size()) + QStringLiteral("_files");
        const auto pieces = QDir(resourceFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& piece : pieces)
            list.add(piece.filePath(), stem + QStringLiteral("_files/") + piece.fileName());
    }
    for (const QString& suffix : sideFileSuffixes) {
        // An empty base adds none; the suffixes are tried in their listed order.
        if (!thumbnailBasePath.isEmpty() && QFileInfo::exists(thumbnailBasePath + suffix))
            list.add(thumbnailBasePath + suffix, stem + suffix);
    }
    return list;
}
