/*
 * Builds a grab item for a file from disk.
 */
#include "service/grabitem.h"

#include "core/cachefilename.h"

#include <QFileInfo>

GrabItem GrabItem::forFile(const QString& path)
{
    GrabItem item;
    item.address = path;
    const QString fileName = QFileInfo(path).fileName();
    item.savePath = fileName.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive) ? CacheFileName::next() : path;
    // Only the last extension is dropped: "report.final.pdf" becomes "report.final", and a name
    // with no dot is kept whole.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    item.name = dot < 0 ? fileName : fileName.left(dot);
    return item;
}
