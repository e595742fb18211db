#pragma once

#include "vistrel_core_export.h"

#include <QDomDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <variant>
#include <vector>

// The small XML writer and reader behind the folder, document, member and profile texts.
// Writing keeps attributes in the order they were set (other programs read these texts); reading
// goes through a DOM and refuses texts that could blow up (DTDs, deep nesting, huge texts).
class VISTREL_CORE_EXPORT XmlDoc {
public:
    using Element = int;
    static constexpr Element writingRoot = -1;

    // Writer
    void createDocument(const QString& rootName = QString());
    Element addElement(Element parent, const QString& name, const QString& text = QString());
    void setAttribute(Element element, const QString& name, const QString& value);
    QString documentText() const;

    // Reader
    bool loadDocument(const QString& text);
    QDomElement selectNode(const QString& path, const QDomNode& node = QDomNode()) const;
    QString childText(
        const QString& path, const QDomNode& node = QDomNode(), const QString& defaultText = QString()) const;
    QString childXml(const QString& path, const QDomNode& node = QDomNode()) const;
    QList<QDomElement> childElements(const QString& name, const QDomNode& node = QDomNode()) const;
    static QString attributeText(const QDomElement& element, const QString& name);

    // Decimal reading as the records use it: leading blanks and a sign, stops at the first other
    // character, 0 when there is no number.
    static int toNumber(const QString& text);

    static constexpr qsizetype maxTextLength = 16 * 1024 * 1024;
    static constexpr int maxDepth = 64;

private:
    struct Node {
        QString name;
        QList<QPair<QString, QString>> attributes;
        std::vector<std::variant<Element, QString>> children;
    };

    void writeNode(class QXmlStreamWriter& writer, Element element) const;
    static bool isSafeToLoad(const QString& text);

    std::vector<Node> m_nodes;
    std::vector<Element> m_topLevel;
    bool m_hasRootName = false;
    QDomDocument m_document;
};
