#pragma once

#include "http/httpreply.h"

#include <QByteArray>
#include <QString>

#include <optional>

class ServiceCore;
struct Upload;

// One POST /upload/<upload id> as received: the raw header values (a missing header is nullopt).
struct UploadChunk {
    QString uploadId;
    QByteArray token;
    QByteArray destination;
    QByteArray compressed;
    // Where the chunk's first byte belongs in the file; without it the chunk goes after the recorded end.
    std::optional<QByteArray> offset;
    QByteArray body;
    // A test fault: the process kills itself once the chunk is on disk, before it is recorded.
    bool dieAfterWrite = false;
};

// POST /upload/<upload id>: stores one chunk of a file of an open upload, at its offset or after the
// file's recorded end, within the size announced at UploadStart. A chunk already stored is accepted
// again without storing anything. Accepted chunks are answered with the "QZ-Result" header; refusals
// never carry it.
class UploadEndpoint {
public:
    explicit UploadEndpoint(ServiceCore& core);

    HttpReply receive(const UploadChunk& chunk);

    static HttpReply accepted();
    static HttpReply refused(int status, const QString& reason);
    // The offset in a QZ-Offset header: plain decimal digits.
    static std::optional<qint64> offsetFromText(const QByteArray& text);

private:
    HttpReply store(const Upload& upload, const QString& destination, const UploadChunk& chunk);

    ServiceCore& m_core;
};
