#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// A complete answer of one end point, independent of the HTTP library.
struct HttpReply {
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};
