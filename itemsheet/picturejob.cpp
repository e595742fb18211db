/*
 * Prepares one picture item on the calling thread. It either keeps the source as the upload or
 * shrinks it into a new cache file, and then writes the side files when the item has none yet.
 * Every file it writes is recorded in `files` before its cancel check, so `discard` can remove the
 * lot when the job is stopped or its result is left unclaimed. The outcome goes back through the
 * output fields: paths, flags, the error and the recorded size.
 */
#include "picturejob.h"

#include "itemkind.h"
#include "pictures/thumbnailmaker.h"
#include "pictures/uniquecachefile.h"

#include <QFile>

namespace {

constexpr int keepSize = -1;
constexpr int preparedQuality = 97;
// The side files share one base name: the bare base plus its two suffixed companions, always
// listed, written and removed together.
const QStringList sideFileSuffixes { QString(), QStringLiteral(".qz_thumb"), QStringLiteral(".qz_icon") };

bool isSet(const std::atomic<bool>* flag) { return flag && flag->load(); }

}

void PictureJob::run(const std::atomic<bool>* cancel)
{
    ThumbnailMaker maker(cancel);
    // Cancelling removes everything written so far and marks the job, so the worker's run returns
    // without posting a notice.
    const auto stop = [&] {
        discard();
        cancelled = true;
    };

    if (scaleToSize == keepSize) {
        savePath = url;
    } else {
        const QString dest = UniqueCacheFile::create(folderCache, ItemKind::extension(savePath), &error);
        if (dest.isEmpty()) {
            scalingFailed = true;
            return;
        }
        const ThumbnailMaker::Result result = maker.shrinkFileTo(url, dest, scaleToSize, preparedQuality, true);
        if (result != ThumbnailMaker::Written)
            QFile::remove(dest); // unused, or a write that failed half-way
        if (isSet(cancel))
            return stop();
        if (result == ThumbnailMaker::Failed) {
            scalingFailed = true;
            error = maker.errorText();
            return;
        }
        if (result == ThumbnailMaker::Written) {
            savePath = dest;
            madeSavePath = true;
            files << dest;
        }
    }
    if (thumbnailBasePath.isEmpty()) {
        const QString base = UniqueCacheFile::create(folderCache, QString(), &error);
        if (!base.isEmpty()) {
            thumbnailResult = maker.makePictureThumbnails(url, base);
            // The names are recorded before the cancel check, so a stop right after also removes
            // side files that were written in full or in part.
            for (const QString& suffix : sideFileSuffixes)
                files << base + suffix;
            if (isSet(cancel))
                return stop();
            if (thumbnailResult == ThumbnailMaker::Written) {
                thumbnailBasePath = base;
            } else {
                error = maker.errorText();
                for (const QString& suffix : sideFileSuffixes) {
                    QFile::remove(base + suffix);
                    files.removeOne(base + suffix);
                }
            }
        }
    }
    size = maker.recordedSize();
}

void PictureJob::discard()
{
    for (const QString& file : std::as_const(files))
        QFile::remove(file);
    files.clear();
}
