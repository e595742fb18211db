#pragma once

#include <QByteArray>

#include <optional>

// zlib stream decompression that never produces more than a given number of bytes.
class BoundedInflate {
public:
    // Nothing when the stream is damaged, incomplete, followed by extra bytes, or longer than `limit`.
    static std::optional<QByteArray> inflate(const QByteArray& data, qsizetype limit);
};
