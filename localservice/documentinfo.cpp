/*
 * Turns the client's UTF-8 "document" XML into a DocumentInfo. XmlText::load parses the text and
 * the root tag is checked; then the attributes and the text of the first c and s children fill the
 * record. Number attributes go through leadingNumber, so partly numeric text still yields a value.
 */
#include "documentinfo.h"

#include "xmltext.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

// Decimal reading of a number attribute: leading blanks and a sign allowed, stops at the first other character.
int leadingNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    // For example, " 12px" trims to "12px", the digit loop stops at p, and toInt("12") gives 12.
    // Text such as "abc" or a lone "-" leaves no usable digits, and toInt returns 0.
    if (end < trimmed.size() && (trimmed[end] == u'-' || trimmed[end] == u'+'))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit())
        ++end;
    return trimmed.left(end).toInt();
}

} // namespace

std::optional<DocumentInfo> DocumentInfo::fromXml(const QByteArray& utf8)
{
    QDomDocument doc;
    if (!XmlText::load(utf8, doc) || doc.documentElement().tagName() != u"document")
        return std::nullopt;
    const QDomElement element = doc.documentElement();
    DocumentInfo record;
    record.name = element.attribute(QStringLiteral("n"));
    record.tags = element.attribute(QStringLiteral("t"));
    record.width = leadingNumber(element.attribute(QStringLiteral("w")));
    record.height = leadingNumber(element.attribute(QStringLiteral("h")));
    // A missing c or s child gives a null element, whose text is empty.
    record.description = element.firstChildElement(QStringLiteral("c")).text();
    record.source = element.firstChildElement(QStringLiteral("s")).text();
    // Without nm or mi the struct's defaults stay (notify true, intro false). When present, any
    // nonzero leading number means true.
    if (element.hasAttribute(QStringLiteral("nm")))
        record.notify = leadingNumber(element.attribute(QStringLiteral("nm"))) != 0;
    if (element.hasAttribute(QStringLiteral("mi")))
        record.intro = leadingNumber(element.attribute(QStringLiteral("mi"))) != 0;
    return record;
}
