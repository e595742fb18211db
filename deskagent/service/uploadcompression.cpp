#include "service/uploadcompression.h"

#include <zlib.h>

std::optional<QByteArray> UploadCompression::compress(const QByteArray& bytes)
{
    // One pass into a buffer as large as the input: a stream that would not fit is no gain.
    QByteArray out(bytes.size(), Qt::Uninitialized);
    uLongf length = uLongf(out.size());
    const int status = ::compress(reinterpret_cast<Bytef*>(out.data()), &length,
        reinterpret_cast<const Bytef*>(bytes.constData()), uLong(bytes.size()));
    if (status != Z_OK || qsizetype(length) >= bytes.size())
        return std::nullopt;
    out.truncate(qsizetype(length));
    return out;
}
