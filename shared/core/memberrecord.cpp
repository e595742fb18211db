/*
 * Writes a member as one element holding its e-mail address in an attribute, plus an owner flag,
 * and reads such an element back.
 */
#include "core/memberrecord.h"

XmlDoc::Element MemberRecord::writeTo(XmlDoc& doc, XmlDoc::Element parent) const
{
    const auto member = doc.addElement(parent, elementName());
    doc.setAttribute(member, QStringLiteral("e"), email);
    // Only an owner gets the flag, so readFrom reads any value other than "1", or none at all, as
    // not owner.
    if (owner)
        doc.setAttribute(member, QStringLiteral("o"), QStringLiteral("1"));
    return member;
}

bool MemberRecord::readFrom(const XmlDoc& doc, const QDomElement& element)
{
    const QDomElement member = elementToRead(doc, element);
    if (member.isNull())
        return false;
    email = XmlDoc::attributeText(member, QStringLiteral("e"));
    owner = XmlDoc::attributeText(member, QStringLiteral("o")) == u"1";
    return true;
}
