#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

// The files of one upload item, in the order they are sent: the main file, the pieces of an HTML
// page's "_files" folder, then the side files.
struct UploadFileList {
    // A file as it was when listed: what is sent of it, and how a change is told.
    struct Entry {
        QString localPath;
        QString destination;
        qint64 size = 0;
        QDateTime modified; // invalid when the file was not there
    };

    QList<Entry> entries;
    QString documentName;
    qint64 totalSize = 0;

    // `newName` makes the unique name of a file that is not an HTML page (tests fix it).
    static UploadFileList gather(const QString& filePath, const QString& thumbnailBasePath, const QString& documentText,
        const std::function<QString()>& newName = {});

private:
    void add(const QString& localPath, const QString& destination);
};
