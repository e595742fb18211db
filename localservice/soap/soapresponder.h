#pragma once

#include <QByteArray>
#include <QString>

struct SoapAnswer;

// Writes the response envelope of one call.
class SoapResponder {
public:
    static QByteArray envelope(const QString& operation, const SoapAnswer& answer);
    static int httpStatus(const SoapAnswer& answer);
};
