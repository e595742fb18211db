#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;

// Loading of the SOAP envelopes that arrive from clients: with namespace processing, which the
// records' own reader does without.
class XmlText {
public:
    // Refuses document type declarations (no entity tricks) and deep nesting, before building the DOM.
    static bool load(const QByteArray& utf8, QDomDocument& doc, QString* error = nullptr);
};
