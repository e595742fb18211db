/*
 * Decompresses a zlib stream through a 64 KiB buffer. The running total is checked against the
 * limit before each append, so the output never grows past the limit. The result is returned only
 * when the stream ended exactly where the input ended.
 */
#include "http/boundedinflate.h"

#include <zlib.h>

std::optional<QByteArray> BoundedInflate::inflate(const QByteArray& data, qsizetype limit)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    char buffer[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = ::inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR from inflate also ends the loop here, for example when the input runs out
        // before the stream ends, so truncated data counts as incomplete.
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qsizetype produced = qsizetype(sizeof buffer - stream.avail_out);
        // Going over the limit is recorded as Z_BUF_ERROR so that the completeness check below
        // rejects it.
        if (out.size() + produced > limit) {
            rc = Z_BUF_ERROR;
            break;
        }
        out.append(buffer, produced);
    }
    // Input left over after Z_STREAM_END means extra bytes followed the stream; that is refused
    // too. inflateEnd runs on every path once init has succeeded.
    const bool complete = rc == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!complete)
        return std::nullopt;
    return out;
}
