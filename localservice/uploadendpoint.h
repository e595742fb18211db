#pragma once

#include "httpreply.h"

#include <QByteArray>
#include <QString>

class ServiceCore;

// POST /upload/<upload id>: appends one chunk to a file of an open upload. Accepted chunks are
// answered with the "QZ-Result" header; refusals never carry it.
class UploadEndpoint {
public:
    explicit UploadEndpoint(ServiceCore& core);

    HttpReply receive(const QString& uploadId, const QByteArray& token, const QByteArray& destination,
        const QByteArray& compressed, const QByteArray& body);

    static HttpReply accepted();
    static HttpReply refused(int status, const QString& reason);

private:
    HttpReply store(
        const QString& uploadId, const QString& destination, const QByteArray& compressed, const QByteArray& body);

    ServiceCore& m_core;
};
