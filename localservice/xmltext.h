#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;

// Loading of XML that arrives from clients.
class XmlText {
public:
    // Parses without namespace processing; refuses document type declarations (no entity tricks).
    static bool load(const QByteArray& utf8, QDomDocument& doc, QString* error = nullptr);
    // The same with namespace processing, for SOAP envelopes.
    static bool loadNamespaced(const QByteArray& utf8, QDomDocument& doc, QString* error = nullptr);

private:
    static bool loadWith(const QByteArray& utf8, bool namespaces, QDomDocument& doc, QString* error);
};
