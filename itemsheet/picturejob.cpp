#include "picturejob.h"

#include "itemkind.h"
#include "thumbnailmaker.h"
#include "uniquecachefile.h"

#include <QFile>

namespace {

constexpr int keepSize = -1;
constexpr int preparedQuality = 97;

}

void PictureJob::run()
{
    ThumbnailMaker maker;
    if (scaleToSize == keepSize) {
        savePath = url;
    } else {
        const QString dest = UniqueCacheFile::create(folderCache, ItemKind::extension(savePath));
        const ThumbnailMaker::Result result = maker.shrinkFileTo(url, dest, scaleToSize, preparedQuality, true);
        if (result != ThumbnailMaker::Written)
            QFile::remove(dest); // unused, or a write that failed half-way
        if (result == ThumbnailMaker::Failed) {
            scalingFailed = true;
            return;
        }
        if (result == ThumbnailMaker::Written)
            savePath = dest;
    }
    if (thumbnailBasePath.isEmpty()) {
        const QString base = UniqueCacheFile::create(folderCache);
        thumbnailResult = maker.makePictureThumbnails(url, base);
        if (thumbnailResult == ThumbnailMaker::Written)
            thumbnailBasePath = base;
    }
    size = maker.recordedSize();
}
