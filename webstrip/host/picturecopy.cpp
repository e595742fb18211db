/*
 * Writes a picture into a target file from bytes in memory, from a local file, or from an HTTP or
 * HTTPS download through CurlLibrary. Each path returns true on success or goes through fail,
 * which records the reason for error() and removes the target, so a failed copy leaves no file
 * behind. Downloads stream the body into the open file through writeBody, whose Sink counts bytes
 * against maxBytes; curl's own file-size limit also stops servers that announce a larger length up
 * front.
 */
#include "picturecopy.h"

#include "service/curllibrary.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr long maxRedirects = 5;
constexpr long connectSeconds = 30;
constexpr long httpOkFirst = 200;
constexpr long httpOkLast = 299;

struct Sink {
    QFile* file;
    qint64 written = 0;
    bool tooLarge = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const qint64 bytes = qint64(size * count);
    // Returning fewer bytes than offered makes curl abort the transfer with a write error;
    // tooLarge lets download report the size instead of that error. With 255 MiB written, a
    // further 2 MiB chunk is refused.
    if (sink->written + bytes > PictureCopy::maxBytes) {
        sink->tooLarge = true;
        return 0;
    }
    if (sink->file->write(data, bytes) != bytes)
        return 0;
    sink->written += bytes;
    return size_t(bytes);
}

} // namespace

PictureCopy::PictureCopy(const QString& userAgent)
    : m_userAgent(userAgent)
{
}

bool PictureCopy::fail(const QString& why, const QString& target)
{
    m_error = why;
    QFile::remove(target);
    return false;
}

bool PictureCopy::fromBytes(const QByteArray& bytes, const QString& target)
{
    if (bytes.size() > maxBytes)
        return fail(QStringLiteral("The picture is larger than %1 bytes.").arg(maxBytes), target);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        return fail(QStringLiteral("The picture cannot be written: %1.").arg(file.errorString()), target);
    return true;
}

bool PictureCopy::fromLocalFile(const QString& source, const QString& target)
{
    const QFileInfo info(source);
    if (!info.isFile())
        return fail(QStringLiteral("The picture is not a file."), target);
    if (info.size() > maxBytes)
        return fail(QStringLiteral("The picture is larger than %1 bytes.").arg(maxBytes), target);
    // The old target is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return fail(QStringLiteral("The picture cannot be copied."), target);
    return true;
}

bool PictureCopy::download(const QString& address, const QString& target)
{
    const CurlLibrary* curl = CurlLibrary::instance();
    if (!curl)
        return fail(CurlLibrary::loadError(), target);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("The picture cannot be written: %1.").arg(file.errorString()), target);
    CURL* handle = curl->easyInit();
    if (!handle)
        return fail(QStringLiteral("The download cannot start."), target);
    const QByteArray url = address.toUtf8();
    const QByteArray agent = m_userAgent.toUtf8();
    Sink sink { &file };
    curl->easySetopt(handle, CURLOPT_URL, url.constData());
    curl->easySetopt(handle, CURLOPT_USERAGENT, agent.constData());
    // Only http and https are allowed, for redirects as well, so a redirect cannot switch to
    // another scheme; at most five redirects are followed.
    curl->easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl->easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easySetopt(handle, CURLOPT_MAXREDIRS, maxRedirects);
    curl->easySetopt(handle, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl->easySetopt(handle, CURLOPT_LOW_SPEED_LIMIT, stallBytesPerSecond);
    curl->easySetopt(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    curl->easySetopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    // NOSIGNAL keeps curl from using signals for its timeouts, which matters when the copy runs
    // off the main thread.
    curl->easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl->easySetopt(handle, CURLOPT_WRITEFUNCTION, writeBody);
    curl->easySetopt(handle, CURLOPT_WRITEDATA, &sink);
    const CURLcode result = curl->easyPerform(handle);
    long status = 0;
    // The status and the error text are read before cleanup frees the handle.
    curl->easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    const QString reason = QString::fromUtf8(curl->easyStrerror(result));
    curl->easyCleanup(handle);
    const bool flushed = file.flush();
    file.close();
    // Size is checked first: an oversized body aborted by writeBody also ends in a curl error,
    // which would otherwise hide the reason.
    if (sink.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        return fail(QStringLiteral("The picture is larger than %1 bytes.").arg(maxBytes), target);
    if (result != CURLE_OK)
        return fail(QStringLiteral("The picture cannot be downloaded: %1.").arg(reason), target);
    if (status < httpOkFirst || status > httpOkLast)
        return fail(QStringLiteral("The picture cannot be downloaded: the server answered %1.").arg(status), target);
    if (!flushed)
        return fail(QStringLiteral("The picture cannot be written."), target);
    return true;
}
