#pragma once

#include <QByteArray>
#include <optional>

// zlib compression of upload bodies and batched file data. There is a result only when it is
// strictly shorter than the input, so data that do not shrink always travel as they are.
class UploadCompression {
public:
    static std::optional<QByteArray> compress(const QByteArray& bytes);
};
