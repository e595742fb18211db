#pragma once

// What a control hosted by any program asks of the agent. In the agent's own process it is the
// agent's objects, called directly (the agent installs them with setInProcess); anywhere else it is
// an AgentConnection over the session bus. The members that wait for the web service answer later,
// by a callback on the calling thread, so no window waits for the service: the callback never runs
// before the member has returned, nor once its context object is gone. GUI thread of the control.
#include "vistrel_agentconnection_export.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

class VISTREL_AGENTCONNECTION_EXPORT AgentPort {
public:
    // The outcome of a member answered later.
    struct Answer {
        bool succeeded = false;
        QString text; // the member's output (a folder record, a member list); empty when it has none
        QString error; // why it did not succeed, when the agent said so
    };
    using AnswerHandler = std::function<void(const Answer& answer)>;
    using Factory = std::function<std::unique_ptr<AgentPort>()>;

    AgentPort() = default;
    virtual ~AgentPort();
    AgentPort(const AgentPort&) = delete;
    AgentPort& operator=(const AgentPort&) = delete;

    // Makes the port ready unless it is; false when the agent cannot be reached.
    virtual bool create() = 0;
    // The agent's reason for the last failure it reported.
    virtual QString lastError() const = 0;

    virtual bool getFolders(QString& foldersXml) = 0;
    virtual bool getFolder(const QString& folderUuid, QString& folderXml) = 0;
    virtual bool popularTags(QString& tags) = 0;
    virtual bool gotoFolder(const QString& folderUuid, const QString& extraParams) = 0;
    virtual bool uploadStart(const QString& folderUuid, qint32& uploadId) = 0;
    virtual bool uploadFile(qint32 uploadId, const QString& filePath, const QString& thumbnailBasePath,
        const QString& documentXml, bool isLink)
        = 0;
    // Checks the names with the service, then starts the upload; the caller waits for that check.
    virtual bool uploadEnd(qint32 uploadId) = 0;
    virtual bool uploadCancel(qint32 uploadId) = 0;

    // The members that wait for the service; `done` runs later on this thread, unless `context` is
    // gone by then.
    virtual void createServiceFolder(const QString& folderXml, QObject* context, AnswerHandler done) = 0;
    virtual void setMembers(const QString& folderUuid, const QString& membersXml, QObject* context, AnswerHandler done)
        = 0;
    virtual void getMembers(const QString& folderUuid, QObject* context, AnswerHandler done) = 0;

    // A port for a control: the agent's own objects when this process installed them, else a new
    // connection over the session bus.
    static std::unique_ptr<AgentPort> open();
    // Installed by the agent while its objects live; an empty factory removes it. Main thread.
    static void setInProcess(Factory factory);
};
