/*
 * Builds the XML texts that operation results carry. Each text goes into a QString through a
 * QXmlStreamWriter. login writes a Login element with fixed text children and optional Message,
 * Folders and ClientVersion blocks, while members and newFolder write short flat answers. Folder
 * entries and kin lists go through the helpers in the anonymous namespace, which drop empty
 * attributes. Every element a function starts is closed by that same function, so each text comes
 * out complete without a writeEndDocument call.
 */
#include "answerwriter.h"

#include <QXmlStreamWriter>

namespace {

// An empty value writes no attribute at all, so the reader finds the attribute missing rather than
// empty.
void writeAttributeIfAny(QXmlStreamWriter& xml, const QString& name, const QString& value)
{
    if (!value.isEmpty())
        xml.writeAttribute(name, value);
}

void writeFolder(QXmlStreamWriter& xml, const Folder& folder, qint64 viewerId)
{
    // The viewer owns the folder when the ids match. For example, with owner 7 and viewer 7 the
    // element gets my="1" and no e attribute; with viewer 9 it gets the owner's email instead of
    // the mark.
    const bool mine = folder.ownerId == viewerId;
    xml.writeStartElement(QStringLiteral("f"));
    writeAttributeIfAny(xml, QStringLiteral("n"), folder.name);
    writeAttributeIfAny(xml, QStringLiteral("Desc"), folder.description);
    if (!mine)
        writeAttributeIfAny(xml, QStringLiteral("e"), folder.ownerEmail);
    writeAttributeIfAny(xml, QStringLiteral("u"), folder.uuid);
    if (mine)
        xml.writeAttribute(QStringLiteral("my"), QStringLiteral("1"));
    // A count of zero or less leaves m out.
    if (folder.memberCount > 0)
        xml.writeAttribute(QStringLiteral("m"), QString::number(folder.memberCount));
    writeAttributeIfAny(xml, QStringLiteral("w"), folder.webName);
    // info is written even when tags is empty, so every f element has exactly one info child.
    xml.writeStartElement(QStringLiteral("info"));
    writeAttributeIfAny(xml, QStringLiteral("t"), folder.tags);
    xml.writeEndElement();
    xml.writeEndElement();
}

void writeKinList(QXmlStreamWriter& xml, const QString& name, const QList<KinEntry>& entries)
{
    xml.writeStartElement(name);
    // An empty list still yields the named element, with no mod children.
    for (const KinEntry& entry : entries) {
        xml.writeStartElement(QStringLiteral("mod"));
        writeAttributeIfAny(xml, QStringLiteral("n"), entry.name);
        writeAttributeIfAny(xml, QStringLiteral("u"), entry.address);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace

QString AnswerWriter::login(const LoginContent& content)
{
    QString out;
    QXmlStreamWriter xml(&out);
    xml.writeStartElement(QStringLiteral("Login"));
    xml.writeTextElement(QStringLiteral("Token"), content.token);
    // Only withMessage decides here; the t and u children are written even when their values are
    // empty.
    if (content.withMessage) {
        xml.writeStartElement(QStringLiteral("Message"));
        xml.writeTextElement(QStringLiteral("t"), content.messageText);
        xml.writeTextElement(QStringLiteral("u"), content.messageUrl);
        xml.writeEndElement();
    }
    xml.writeTextElement(QStringLiteral("LastMessagesTime"), content.lastMessagesTime);
    xml.writeTextElement(QStringLiteral("FoldersChangeTime"), content.foldersChangeTime);
    // An unset optional leaves Folders out entirely, while an empty list writes an empty Folders
    // element, so the two cases give different texts.
    if (content.folders) {
        xml.writeStartElement(QStringLiteral("Folders"));
        for (const Folder& folder : *content.folders)
            writeFolder(xml, folder, content.viewerId);
        xml.writeEndElement();
    }
    // An empty version drops the whole ClientVersion block, including its message and address.
    if (!content.version.isEmpty()) {
        xml.writeStartElement(QStringLiteral("ClientVersion"));
        xml.writeTextElement(QStringLiteral("v"), content.version);
        xml.writeTextElement(QStringLiteral("m"), content.versionMessage);
        xml.writeTextElement(QStringLiteral("u"), content.versionUrl);
        xml.writeEndElement();
    }
    xml.writeStartElement(QStringLiteral("Tags"));
    xml.writeTextElement(QStringLiteral("t"), content.tags);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("kin"));
    writeKinList(xml, QStringLiteral("new"), content.kinNew);
    writeKinList(xml, QStringLiteral("pop"), content.kinPopular);
    xml.writeEndElement();
    xml.writeEndElement();
    return out;
}

QString AnswerWriter::members(const QString& ownerEmail, const QStringList& members)
{
    // The XML declaration is put into the string by hand, ahead of the writer's output; no other
    // answer here carries one. The first m element is the owner, marked o="1", followed by one m
    // element per member.
    QString out = QStringLiteral("<?xml version='1.0' encoding='utf-8'?>");
    QXmlStreamWriter xml(&out);
    xml.writeStartElement(QStringLiteral("Members"));
    xml.writeStartElement(QStringLiteral("m"));
    xml.writeAttribute(QStringLiteral("e"), ownerEmail);
    xml.writeAttribute(QStringLiteral("o"), QStringLiteral("1"));
    xml.writeEndElement();
    for (const QString& member : members) {
        xml.writeStartElement(QStringLiteral("m"));
        xml.writeAttribute(QStringLiteral("e"), member);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    return out;
}

QString AnswerWriter::newFolder(const QString& foldersChangeTime, const QString& uuid)
{
    QString out;
    QXmlStreamWriter xml(&out);
    // cf pairs the new folder's uuid with the folders change time.
    xml.writeStartElement(QStringLiteral("cf"));
    xml.writeTextElement(QStringLiteral("FoldersChangeTime"), foldersChangeTime);
    xml.writeTextElement(QStringLiteral("UUID"), uuid);
    xml.writeEndElement();
    return out;
}
