#pragma once

// The port of the controls the agent hosts in its own windows: the agent's own automation objects,
// called directly instead of over the bus. The members that wait for the service run their calls on
// a thread of their own and answer on the main thread, so the window that asked keeps painting and
// answering. Main thread; the shared objects (PollingClient::Services) outlive every port.
#include "bus/pollingclient.h"
#include "dbus/agentport.h"

class HostedAgentPort : public AgentPort {
public:
    explicit HostedAgentPort(PollingClient::Services& services);
    ~HostedAgentPort() override;

    bool create() override { return true; }
    QString lastError() const override;

    bool getFolders(QString& foldersXml) override;
    bool getFolder(const QString& folderUuid, QString& folderXml) override;
    bool popularTags(QString& tags) override;
    bool gotoFolder(const QString& folderUuid, const QString& extraParams) override;
    bool uploadStart(const QString& folderUuid, qint32& uploadId) override;
    bool uploadFile(qint32 uploadId, const QString& filePath, const QString& thumbnailBasePath,
        const QString& documentXml, bool isLink) override;
    bool uploadEnd(qint32 uploadId) override;
    bool uploadCancel(qint32 uploadId) override;

    void createServiceFolder(const QString& folderXml, QObject* context, AnswerHandler done) override;
    void setMembers(
        const QString& folderUuid, const QString& membersXml, QObject* context, AnswerHandler done) override;
    void getMembers(const QString& folderUuid, QObject* context, AnswerHandler done) override;

private:
    // The instance's answer, delivered on a later turn of the event loop while `context` lives.
    PollingClient::Answer deliverTo(QObject* context, AnswerHandler done);
    bool succeeded(int result);

    PollingClient m_client; // an instance of its own, not on the bus
    QString m_lastError;
};
