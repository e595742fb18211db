#pragma once

#include <QString>

// What one operation answers: a result text, an empty response, or a fault.
struct SoapAnswer {
    enum class Kind { Result, Empty, ClientFault, ServerFault };

    Kind kind = Kind::Empty;
    QString text;

    static SoapAnswer result(const QString& text) { return { Kind::Result, text }; }
    static SoapAnswer empty() { return { Kind::Empty, {} }; }
    static SoapAnswer clientFault(const QString& text) { return { Kind::ClientFault, text }; }
    static SoapAnswer serverFault(const QString& text) { return { Kind::ServerFault, text }; }
    bool isFault() const { return kind == Kind::ClientFault || kind == Kind::ServerFault; }
};
