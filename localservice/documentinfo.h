#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// An item's description as the client sends it ("document" element: n, t, w, h, nm, mi, children c and s).
struct DocumentInfo {
    QString name;
    QString tags;
    int width = 0;
    int height = 0;
    QString description;
    QString source;
    bool notify = true;
    bool intro = false;

    // Reads UTF-8 XML whose document element is "document"; nothing when it is not such a text.
    static std::optional<DocumentInfo> fromXml(const QByteArray& utf8);
};
