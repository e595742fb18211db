#pragma once

#include "vistrel_core_export.h"

#include <QString>

class QXmlStreamReader;

// One streaming pass over an XML text, run before anybody builds a DOM of it: refuses nesting deeper
// than a limit (a DOM of deep nesting costs quadratic time) and document type declarations.
// Stateless and thread-safe; a refusal is a short English reason, an accepted text gives an empty one.
class VISTREL_CORE_EXPORT XmlShapeCheck {
public:
    // No text this suite exchanges comes near this; a hostile one is refused after this many levels.
    static constexpr int defaultMaxDepth = 256;

    static QString refusal(const QByteArray& utf8, int maxDepth = defaultMaxDepth);
    static QString refusal(const QString& text, int maxDepth = defaultMaxDepth);

private:
    static QString refusal(QXmlStreamReader& reader, int maxDepth);
};
