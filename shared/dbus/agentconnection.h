#pragma once

#include "dbus/agentport.h"
#include "vistrel_agentconnection_export.h"

#include <QDBusConnection>
#include <QDBusPendingReply>
#include <QString>
#include <memory>

class DeskagentIPollingClientInterface;
class QDBusPendingCall;
class QObject;

// A client's hold on the agent: one automation instance of its own, made on first use (which starts
// the agent when it is not running). Every call is true only when the agent reports success; when
// the agent reports a failure its reason is kept in lastError(), and a call that breaks (no agent,
// no answer) leaves that text as it was. Flags go to the agent as -1 when true. As an AgentPort (a
// control in another process than the agent) the members that wait for the service answer later,
// on the thread that first used them; the blocking forms are for programs without windows.
class VISTREL_AGENTCONNECTION_EXPORT AgentConnection : public AgentPort {
public:
    explicit AgentConnection(const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~AgentConnection() override;

    // Makes the instance unless there is one; false when the agent cannot be reached.
    bool create() override;
    bool isCreated() const { return m_client != nullptr; }
    // Gives the instance back to the agent; the next call makes a new one.
    void release();
    // The agent's reason for the last failure it reported; never shown by this class.
    QString lastError() const override { return m_lastError; }

    // Liveness: when the agent does not answer, the instance is made again at once (a new agent).
    bool ping();
    // True only when the agent says a user is signed in.
    bool isLoggedIn(bool checkAliveFirst = false);

    bool messageText(QString& text);
    bool login(bool useAutoLogin);
    bool logout();
    bool getFolders(QString& foldersXml) override;
    bool createServiceFolder(const QString& folderXml, QString& newFolderXml);
    bool uploadFile(qint32 uploadId, const QString& filePath, const QString& thumbnailBasePath,
        const QString& documentXml, bool isLink) override;
    bool setMembers(const QString& folderUuid, const QString& membersXml);
    bool getMembers(const QString& folderUuid, QString& membersXml);
    void createServiceFolder(const QString& folderXml, QObject* context, AnswerHandler done) override;
    void setMembers(
        const QString& folderUuid, const QString& membersXml, QObject* context, AnswerHandler done) override;
    void getMembers(const QString& folderUuid, QObject* context, AnswerHandler done) override;
    bool lastErrorMessage(QString& text);
    bool serviceUrl(QString& address);
    bool messageUrl(QString& address);
    bool getFolder(const QString& folderUuid, QString& folderXml) override;
    bool serviceBaseUrl(QString& address);
    bool uploadStart(const QString& folderUuid, qint32& uploadId) override;
    bool uploadEnd(qint32 uploadId) override;
    bool serviceFolderUrl(const QString& folderUuid, QString& address);
    bool resetMessage();
    bool grabFiles();
    bool grabPhotos();
    bool grabFile(const QString& url, const QString& sourceUrl, const QString& documentName);
    bool grabNote();
    bool grabWebAddress(const QString& url, const QString& documentName, bool isLink);
    bool gotoFolder(const QString& folderUuid, const QString& extraParams) override;
    bool grabStart(qint32& grabId);
    bool grabEnd(qint32 grabId);
    bool grabUrl(qint32 grabId, const QString& url, const QString& name, const QString& description,
        const QString& sourceUrl, bool isLink);
    bool grabCancel(qint32 grabId);
    bool grabHtmlMorsel(
        const QString& url, const QString& sourceUrl, const QString& documentName, qint32 width, qint32 height);
    bool cachePath(QString& path);
    bool grabScreenCapture(const QString& shapeType);
    bool grabVideos();
    bool popularTags(QString& tags) override;
    bool tagsUrl(const QString& tags, QString& address);
    bool grabVoice();
    bool grabVideo();
    bool socialKinUrl(QString& address);
    bool getKin(QString& kinXml);
    // Drops a job opened by uploadStart that was not ended.
    bool uploadCancel(qint32 uploadId) override;

    // How long an ordinary call may take. The calls that wait for the service have no limit here, as
    // the agent's own service time-outs are longer, and neither have the grabs that wait for the user
    // (the pickers, the video recorder's question) or for the sign-in (those that hand over a job).
    static constexpr int callTimeoutMs = 25000;

private:
    // Whether the agent answered 0; on 1 its reason is fetched.
    bool succeeded(const QDBusPendingCall& call);
    template <typename T> bool succeeded(QDBusPendingReply<int, T> reply, T& out)
    {
        if (!succeeded(reply))
            return false;
        out = reply.template argumentAt<1>();
        return true;
    }
    // Runs `done` with the call's outcome once it is in, unless `context` is gone by then.
    void answerLater(const QDBusPendingCall& call, QObject* context, AnswerHandler done);
    // Runs `done` with a failure from the next turn of the event loop (the agent was not reached).
    void answerFailed(QObject* context, AnswerHandler done);
    // The owner of the watchers of answers that come later, made when first needed.
    QObject* replies();
    DeskagentIPollingClientInterface& client() const { return *m_client; }
    DeskagentIPollingClientInterface& patientClient() const { return *m_patientClient; }

    QDBusConnection m_bus;
    QString m_instancePath;
    std::unique_ptr<DeskagentIPollingClientInterface> m_client;
    std::unique_ptr<DeskagentIPollingClientInterface> m_patientClient;
    std::unique_ptr<QObject> m_replies;
    QString m_lastError;
};
