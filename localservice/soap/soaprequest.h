#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QDomElement;

struct SoapParameter {
    QString name;
    QString text;
    bool isReference = false; // given as href="#id" to an array in the Body
    QStringList items; // the referenced array's items
};

// One SOAP 1.1 RPC request as the service reads it: the operation element of the Body and its
// unqualified parameter elements, with href references resolved to the Body's arrays.
class SoapRequest {
public:
    static const QString envelopeNamespace;
    static const QString encodingNamespace;
    static const QString methodNamespace;

    bool parse(const QByteArray& body);
    QString error() const { return m_error; }

    QString operation() const { return m_operation; }
    const QList<SoapParameter>& parameters() const { return m_parameters; }

    // Values of named parameters; empty when the parameter is missing.
    QString text(const QString& name) const;
    QStringList items(const QString& name) const;
    // The Base64 content of a binary parameter; nothing when it is not valid Base64.
    std::optional<QByteArray> binary(const QString& name) const;
    // A record (folder info, document) sent as Base64 UTF-8 XML; nothing when it is not such a text.
    template <typename Record> std::optional<Record> record(const QString& name) const
    {
        const std::optional<QByteArray> utf8 = binary(name);
        Record record;
        if (!utf8 || !record.fromText(QString::fromUtf8(*utf8)))
            return std::nullopt;
        return record;
    }

    // True when a SOAPAction header value names this operation (quoted or not).
    static bool actionMatches(const QByteArray& soapAction, const QString& operation);

private:
    bool fail(const QString& error);
    bool readParameter(const QDomElement& element, const QDomElement& body);
    bool readArray(const QDomElement& array, SoapParameter& parameter);
    const SoapParameter* find(const QString& name) const;

    QString m_operation;
    QList<SoapParameter> m_parameters;
    QString m_error;
};
