/*
 * Lets the controls hosted in the agent's own windows use the automation members without the bus,
 * through a private PollingClient that shares the agent's services. The synchronous members turn
 * the client's result codes into bools and fetch the client's error text when a call fails. The
 * asynchronous members give the client an answer callback that reposts each answer to the asking
 * object on a later turn of the event loop.
 */
#include "bus/hostedagentport.h"

#include "dbus/agentbuscontract.h"

#include <QPointer>

HostedAgentPort::HostedAgentPort(PollingClient::Services& services)
    : m_client(services, QString())
{
}

HostedAgentPort::~HostedAgentPort() = default;

QString HostedAgentPort::lastError() const { return m_lastError; }

bool HostedAgentPort::succeeded(int result)
{
    if (result == AgentBusContract::Done)
        return true;
    // As over the bus: the instance's reason, fetched after the failure.
    m_client.LastErrorMessage(m_lastError);
    return false;
}

bool HostedAgentPort::getFolders(QString& foldersXml) { return succeeded(m_client.GetFolders(foldersXml)); }

bool HostedAgentPort::getFolder(const QString& folderUuid, QString& folderXml)
{
    return succeeded(m_client.GetFolder(folderUuid, folderXml));
}

bool HostedAgentPort::popularTags(QString& tags) { return succeeded(m_client.PopularTags(tags)); }

bool HostedAgentPort::gotoFolder(const QString& folderUuid, const QString& extraParams)
{
    return succeeded(m_client.GotoFolder(folderUuid, extraParams));
}

bool HostedAgentPort::uploadStart(const QString& folderUuid, qint32& uploadId)
{
    int id = 0;
    const bool started = succeeded(m_client.UploadStart(folderUuid, id));
    // UploadStart always answers Done, so the id is always written back.
    uploadId = id;
    return started;
}

bool HostedAgentPort::uploadFile(
    qint32 uploadId, const QString& filePath, const QString& thumbnailBasePath, const QString& documentXml, bool isLink)
{
    // flag() turns the bool into the contract's integer form, which the client's bus-facing member
    // takes.
    return succeeded(
        m_client.UploadFile(uploadId, filePath, thumbnailBasePath, documentXml, AgentBusContract::flag(isLink)));
}

bool HostedAgentPort::uploadEnd(qint32 uploadId) { return succeeded(m_client.UploadEnd(uploadId)); }

bool HostedAgentPort::uploadCancel(qint32 uploadId) { return succeeded(m_client.UploadCancel(uploadId)); }

PollingClient::Answer HostedAgentPort::deliverTo(QObject* context, AnswerHandler done)
{
    // The context is watched by QPointer: if it is destroyed before the service answers, the
    // answer is dropped here.
    return [context = QPointer<QObject>(context), done = std::move(done)](
               bool succeeded, const QString& text, const QString& error) {
        if (!context)
            return;
        // Never before the member has returned, even when it was refused at once.
        QMetaObject::invokeMethod(
            context.data(), [done, answer = Answer { succeeded, text, error }] { done(answer); }, Qt::QueuedConnection);
    };
}

void HostedAgentPort::createServiceFolder(const QString& folderXml, QObject* context, AnswerHandler done)
{
    m_client.createServiceFolder(folderXml, deliverTo(context, std::move(done)));
}

void HostedAgentPort::setMembers(
    const QString& folderUuid, const QString& membersXml, QObject* context, AnswerHandler done)
{
    m_client.setMembers(folderUuid, membersXml, deliverTo(context, std::move(done)));
}

void HostedAgentPort::getMembers(const QString& folderUuid, QObject* context, AnswerHandler done)
{
    m_client.getMembers(folderUuid, deliverTo(context, std::move(done)));
}
