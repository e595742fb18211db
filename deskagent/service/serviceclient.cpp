/*
 * Client for the web service's SOAP operations. Each operation builds a Parameter list and calls
 * perform(), which makes a fresh ServiceCall and writes the parameters in order plus an empty
 * ExtraInfo. It then sends them with any array XML trailing, and copies the error text and the
 * connection-failure flag into the client. login() parses its answer in readSignInAnswer() into
 * the token, message, version notice, tags, folders and profile text. Later operations send that
 * token through tokenParameter(). Array parameters are references such as "id1" to arrays written
 * after the operation element.
 */
#include "service/serviceclient.h"

#include "core/memberlist.h"
#include "core/xmldoc.h"
#include "core/xmlrecordreader.h"
#include "core/xmlshapecheck.h"
#include "service/agentstrings.h"
#include "service/servicecall.h"
#include "service/uploadcompression.h"

#include <QBuffer>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QXmlStreamReader>
#include <optional>

namespace {

// Sent empty as the last parameter of every call.
const QString extraInfoName = QStringLiteral("ExtraInfo");

// The text of each child element of the reader's current one, the first of each name.
QHash<QString, QString> childTexts(QXmlStreamReader& reader)
{
    // Each child is read to its end, so duplicates are skipped over and the reader stops after the
    // current element.
    QHash<QString, QString> texts;
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        const QString text = XmlRecordReader::elementText(reader);
        if (!texts.contains(name))
            texts.insert(name, text);
    }
    return texts;
}

// The profile lists as their own text; lists too long for a record are left out of the session.
std::optional<QString> readProfileText(QXmlStreamReader& reader)
{
    // Nothing comes back when the lists exceed one record's length. The session's profile text is
    // then empty.
    std::optional<QString> text = XmlRecordReader::elementXml(reader, XmlRecordReader::maxRecordLength);
    if (!text)
        qCDebug(lcService) << "skipped profile lists longer than" << XmlRecordReader::maxRecordLength << "characters";
    return text;
}

}

ServiceClient::ServiceClient(const ConnectionSettings& settings, TokenSource currentToken)
    : m_settings(settings)
    , m_currentToken(std::move(currentToken))
{
}

ServiceClient::Parameter ServiceClient::reference(const QString& name, int id)
{
    // The id number links a parameter to its array. reference(name, 1) gives "id1", which matches
    // the id="id1" that stringArrayXml(1, ...) writes, and addReference() adds the '#'.
    return { name, Parameter::Reference, QStringLiteral("id%1").arg(id), {} };
}

bool ServiceClient::perform(const QString& operation, bool declareEncoding, Errors errors,
    const QList<Parameter>& parameters, const QString& trailingXml, QString* result)
{
    // With Errors::Keep a successful call leaves the earlier error text in place. A failing call
    // replaces it either way.
    if (errors == Errors::Clear)
        m_lastError.clear();
    // Reset on each call, so the flag describes only the latest one.
    m_connectionFailed = false;
    ServiceCall call;
    // When only begin() refused, the call holds no error text and m_lastError becomes empty.
    if (!call.connect(m_settings) || !call.begin(operation, declareEncoding)) {
        m_lastError = call.errorText();
        m_connectionFailed = call.connectionFailed();
        return false;
    }
    for (const Parameter& parameter : parameters) {
        switch (parameter.kind) {
        case Parameter::Text:
            call.addText(parameter.name, parameter.text);
            break;
        case Parameter::Reference:
            call.addReference(parameter.name, parameter.text);
            break;
        case Parameter::Binary:
            call.addBinary(parameter.name, parameter.bytes);
            break;
        }
    }
    call.addText(extraInfoName, QString());
    if (!call.send(trailingXml)) {
        m_lastError = call.errorText();
        m_connectionFailed = call.connectionFailed();
        return false;
    }
    // Operations that pass no result pointer drop the answer's text.
    if (result)
        *result = call.resultText();
    return true;
}

bool ServiceClient::login(
    const QString& userId, const QString& password, const QString& foldersChangeTime, const QString& lastMessagesTime)
{
    // Reset first, so a failed sign-in never reports a folder change.
    m_foldersChanged = false;
    QString answer;
    return perform(QStringLiteral("Login"), false, Errors::Clear,
               { text(QStringLiteral("UserID"), userId), text(QStringLiteral("Password"), password),
                   text(QStringLiteral("ClientVersion"), AgentStrings::text(AgentStrings::ClientVersion)),
                   text(QStringLiteral("FoldersChangeTime"), foldersChangeTime),
                   text(QStringLiteral("LastMessagesTime"), lastMessagesTime) },
               QString(), &answer)
        && readSignInAnswer(std::move(answer));
}

bool ServiceClient::readSignInAnswer(QString answer)
{
    // Read as UTF-8 through a device, a block at a time: the answer's text itself is let go at once.
    QBuffer buffer;
    // std::exchange empties `answer`, so only the UTF-8 copy in the buffer remains.
    buffer.setData(std::exchange(answer, QString()).toUtf8());
    // Checked whole first (broken, nested too deep, declarations), then read in one pass.
    if (buffer.data().isEmpty() || !XmlShapeCheck::refusal(buffer.data()).isEmpty()
        || !buffer.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader reader(&buffer);
    // The root element must be named Login.
    if (!reader.readNextStartElement() || reader.name() != u"Login")
        return false;
    QHash<QString, QString> texts;
    QHash<QString, QHash<QString, QString>> groups;
    FolderList folders;
    std::optional<QString> profileText;
    // As a DOM's path would, the first element of each name counts.
    QSet<QString> seen;
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        if (seen.contains(name)) {
            reader.skipCurrentElement();
            continue;
        }
        seen.insert(name);
        if (name == u"Folders")
            folders.readFrom(reader);
        else if (name == u"kin")
            profileText = readProfileText(reader);
        else if (name == u"Message" || name == u"ClientVersion" || name == u"Tags")
            groups.insert(name, childTexts(reader));
        else if (name == u"Token" || name == u"LastMessagesTime" || name == u"FoldersChangeTime")
            texts.insert(name, XmlRecordReader::elementText(reader));
        else
            reader.skipCurrentElement(); // nothing is kept of what the client does not know
    }
    const QString token = texts.value(QStringLiteral("Token"));
    // Nothing is assigned before this check, so a broken answer or one without a token leaves the
    // earlier session data untouched.
    if (reader.hasError() || token.isEmpty())
        return false;
    m_token = token;
    // A group that was absent reads as an empty hash, so its values come out as "".
    m_messageText = groups[QStringLiteral("Message")].value(QStringLiteral("t"));
    m_messageAddress = groups[QStringLiteral("Message")].value(QStringLiteral("u"));
    m_lastMessagesTime = texts.value(QStringLiteral("LastMessagesTime"));
    const QString foldersChangeTime = texts.value(QStringLiteral("FoldersChangeTime"));
    // Without a FoldersChangeTime the parsed folders are dropped and the earlier list and time
    // stay.
    m_foldersChanged = !foldersChangeTime.isEmpty();
    if (m_foldersChanged) {
        m_foldersChangeTime = foldersChangeTime;
        m_folders = std::move(folders);
    }
    const QHash<QString, QString>& version = groups[QStringLiteral("ClientVersion")];
    // The message and the download address are kept only when a version is given.
    m_versionNotice = { version.value(QStringLiteral("v")), {}, {} };
    if (!m_versionNotice.version.isEmpty()) {
        m_versionNotice.message = version.value(QStringLiteral("m"));
        m_versionNotice.downloadAddress = version.value(QStringLiteral("u"));
    }
    m_popularTags = groups[QStringLiteral("Tags")].value(QStringLiteral("t"));
    m_profileText = profileText.value_or(QString());
    return true;
}

bool ServiceClient::hasNewerVersion() const
{
    // A case-insensitive text comparison rather than a numeric one. For example, both "2.1" and
    // "1.9" differ from "2.0" and count as newer.
    return !m_versionNotice.version.isEmpty()
        && m_versionNotice.version.compare(AgentStrings::text(AgentStrings::ClientVersion), Qt::CaseInsensitive) != 0;
}

bool ServiceClient::getMembers(const QString& folderUuid, MemberList& members)
{
    QString answer;
    // Fails as well when MemberList::fromText() cannot read the answer.
    return perform(QStringLiteral("GetMembers"), false, Errors::Clear,
               { tokenParameter(), text(QStringLiteral("FolderUUID"), folderUuid) }, QString(), &answer)
        && members.fromText(answer);
}

bool ServiceClient::setMembers(const QString& folderUuid, const MemberList& members, int& newCount)
{
    // Only the members' addresses are sent.
    QStringList addresses;
    for (const auto& member : members.items)
        addresses.append(member.email);
    QString answer;
    // Encoding is declared because the trailing array XML uses the soapenc and xsd prefixes as raw
    // text, and only the envelope declares them.
    if (!perform(QStringLiteral("SetMembers"), true, Errors::Clear,
            { tokenParameter(), text(QStringLiteral("FolderUUID"), folderUuid),
                reference(QStringLiteral("Members"), 1) },
            ServiceCall::stringArrayXml(1, addresses), &answer))
        return false;
    newCount = XmlDoc::toNumber(answer);
    return true;
}

bool ServiceClient::createNewFolder(FolderRecord& folder)
{
    QString answer;
    if (!perform(QStringLiteral("CreateNewFolder"), false, Errors::Clear,
            { tokenParameter(), text(QStringLiteral("Name"), folder.name),
                text(QStringLiteral("Description"), folder.description),
                text(QStringLiteral("FolderURL"), folder.webAddress),
                utf8(QStringLiteral("FolderInfo"), folder.info.toText()) },
            QString(), &answer))
        return false;
    XmlDoc doc;
    if (!doc.loadDocument(answer) || doc.selectNode(QStringLiteral("cf")).isNull())
        return false;
    // The creation moves the folders' change time forward and marks the folders changed.
    m_foldersChangeTime = doc.childText(QStringLiteral("cf/FoldersChangeTime"));
    m_foldersChanged = true;
    folder.uuid = doc.childText(QStringLiteral("cf/UUID"));
    return true;
}

bool ServiceClient::uploadStart(
    const QString& docName, const QString& fileName, const QString& folderUuid, qint64 docSize, QString& uploadId)
{
    return perform(QStringLiteral("UploadStart"), false, Errors::Clear,
        { tokenParameter(), text(QStringLiteral("DocName"), docName), text(QStringLiteral("FileName"), fileName),
            text(QStringLiteral("FolderUUID"), folderUuid), text(QStringLiteral("DocSize"), QString::number(docSize)) },
        QString(), &uploadId);
}

bool ServiceClient::uploadCheckFileNames(const QStringList& names, const QString& folderUuid)
{
    return perform(QStringLiteral("UploadCheckFileNames"), true, Errors::Clear,
        { tokenParameter(), reference(QStringLiteral("FileNames"), 1), text(QStringLiteral("FolderUUID"), folderUuid) },
        ServiceCall::stringArrayXml(1, names));
}

bool ServiceClient::uploadMultipleFiles(
    const QString& uploadId, const QStringList& names, const QList<qint32>& sizes, const QByteArray& data)
{
    // Without a compressed form the raw data is sent, and Compressed tells the service which form
    // it gets.
    const auto compressed = UploadCompression::compress(data);
    return perform(QStringLiteral("UploadMultipleFiles"), true, Errors::Clear,
        { tokenParameter(), text(QStringLiteral("UploadID"), uploadId), reference(QStringLiteral("FileNames"), 1),
            reference(QStringLiteral("FileSizes"), 2), binary(QStringLiteral("FileData"), compressed.value_or(data)),
            text(QStringLiteral("Compressed"), compressed ? QStringLiteral("1") : QStringLiteral("0")) },
        ServiceCall::stringArrayXml(1, names) + ServiceCall::intArrayXml(2, sizes));
}

bool ServiceClient::uploadCancel(const QString& uploadId)
{
    // Errors::Keep, so a successful cancel does not erase the reason an upload stopped.
    return perform(QStringLiteral("UploadCancel"), false, Errors::Keep,
        { tokenParameter(), text(QStringLiteral("UploadID"), uploadId) });
}

bool ServiceClient::uploadEnd(const QString& uploadId, const QString& docInfo)
{
    return perform(QStringLiteral("UploadEnd"), true, Errors::Clear,
        { tokenParameter(), text(QStringLiteral("UploadID"), uploadId), utf8(QStringLiteral("DocInfo"), docInfo) });
}

bool ServiceClient::uploadLink(const QString& linkInfo, const QString& folderUuid)
{
    return perform(QStringLiteral("UploadLink"), true, Errors::Clear,
        { tokenParameter(), utf8(QStringLiteral("LinkInfo"), linkInfo),
            text(QStringLiteral("FolderUUID"), folderUuid) });
}
