/*
 * Holds a write-only tree and a DOM reader side by side. Writing fills a vector of nodes whose
 * indexes are the Element ids; each node keeps its attributes in the order they were set and its
 * children as element ids or text. documentText() walks that vector from the top-level elements.
 * Reading checks a text's size and shape before QDomDocument parses it, then finds elements by
 * slash-separated first-child paths.
 */
#include "core/xmldoc.h"

#include "core/xmlshapecheck.h"

#include <QTextStream>
#include <QXmlStreamWriter>
#include <cstdlib>
#include <limits>

void XmlDoc::createDocument(const QString& rootName)
{
    m_nodes.clear();
    m_topLevel.clear();
    m_hasRootName = !rootName.isEmpty();
    if (m_hasRootName)
        addElement(writingRoot, rootName);
}

XmlDoc::Element XmlDoc::addElement(Element parent, const QString& name, const QString& text)
{
    // With a root name, writingRoot stands for the root once it exists, so after
    // createDocument("list") a call to addElement(writingRoot, "item") puts item inside list.
    if (parent == writingRoot && m_hasRootName && !m_topLevel.empty())
        parent = m_topLevel.front();
    const Element element = Element(m_nodes.size());
    m_nodes.push_back({ name, {}, {} });
    if (!text.isEmpty())
        m_nodes.back().children.emplace_back(text);
    if (parent == writingRoot) {
        // The document itself takes elements only; there is no text node between them.
        m_topLevel.push_back(element);
    } else {
        m_nodes[size_t(parent)].children.emplace_back(element);
        // Each child element is followed by a newline, so written children sit one per line.
        m_nodes[size_t(parent)].children.emplace_back(QStringLiteral("\n"));
    }
    return element;
}

void XmlDoc::setAttribute(Element element, const QString& name, const QString& value)
{
    // Setting the same name twice keeps its first place with the new value.
    auto& attributes = m_nodes[size_t(element)].attributes;
    for (auto& attribute : attributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    }
    attributes.append({ name, value });
}

QString XmlDoc::documentText() const
{
    QString text;
    QXmlStreamWriter writer(&text);
    // Only a document without a root name gets the XML declaration and a newline before each
    // top-level element.
    if (!m_hasRootName)
        writer.writeProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version='1.0' encoding='utf-8'"));
    for (const Element element : m_topLevel) {
        if (!m_hasRootName)
            writer.writeCharacters(QStringLiteral("\n"));
        writeNode(writer, element);
    }
    return text;
}

void XmlDoc::writeNode(QXmlStreamWriter& writer, Element element) const
{
    const Node& node = m_nodes[size_t(element)];
    writer.writeStartElement(node.name); // closed as "<name/>" when nothing was written inside
    for (const auto& [name, value] : node.attributes)
        writer.writeAttribute(name, value);
    for (const auto& child : node.children) {
        if (const Element* childElement = std::get_if<Element>(&child))
            writeNode(writer, *childElement);
        else
            writer.writeCharacters(std::get<QString>(child));
    }
    writer.writeEndElement();
}

bool XmlDoc::isSafeToLoad(const QString& text)
{
    return !text.isEmpty() && text.size() <= maxTextLength && XmlShapeCheck::refusal(text, maxDepth).isEmpty();
}

bool XmlDoc::loadDocument(const QString& text)
{
    // Cleared first, so a refused text leaves an empty document rather than the last one loaded.
    m_document.clear();
    return isSafeToLoad(text) && m_document.setContent(text);
}

QDomElement XmlDoc::selectNode(const QString& path, const QDomNode& node) const
{
    // Each step takes the first child element of that name, so "a/b" finds nothing when the first
    // a has no b, even if a later a has one.
    QDomNode current = node.isNull() ? QDomNode(m_document) : node;
    for (const QString& step : path.split(u'/', Qt::SkipEmptyParts)) {
        current = current.firstChildElement(step);
        if (current.isNull())
            return {};
    }
    return current.toElement();
}

QString XmlDoc::childText(const QString& path, const QDomNode& node, const QString& defaultText) const
{
    const QDomElement element = selectNode(path, node);
    return element.isNull() ? defaultText : element.text();
}

QString XmlDoc::childXml(const QString& path, const QDomNode& node) const
{
    const QDomElement element = selectNode(path, node);
    QString text;
    if (!element.isNull()) {
        QTextStream stream(&text);
        element.save(stream, -1);
    }
    return text;
}

QList<QDomElement> XmlDoc::childElements(const QString& name, const QDomNode& node) const
{
    QList<QDomElement> elements;
    const QDomNode parent = node.isNull() ? QDomNode(m_document) : node;
    for (auto child = parent.firstChildElement(name); !child.isNull(); child = child.nextSiblingElement(name))
        elements.append(child);
    return elements;
}

QString XmlDoc::attributeText(const QDomElement& element, const QString& name) { return element.attribute(name); }

int XmlDoc::toNumber(const QString& text)
{
    // strtol saturates on long overflow and the bound then clamps the result to int, so
    // "99999999999" gives 2147483647.
    const long value = std::strtol(text.toLatin1().constData(), nullptr, 10);
    return int(qBound(long(std::numeric_limits<int>::min()), value, long(std::numeric_limits<int>::max())));
}
