#pragma once

#include "service/serviceclient.h"

#include <QObject>
#include <QString>
#include <functional>

class BackgroundTasks;
class GrabCommands;
class GrabRequests;
class SessionState;
class UploadJobTable;

// One automation instance of the agent, as another program sees it on the bus. Its methods carry
// the interface's names and answer with the contract's results (AgentBusContract::Done, or Failed
// with the reason in LastErrorMessage) and flags. Every instance shares the agent's one session,
// upload jobs and grab jobs; it owns nothing but its own error text. Who may call it is checked
// before any of its members runs (CheckedBusObject).
class PollingClient : public QObject {
    Q_OBJECT

public:
    // What every instance shares.
    struct Services {
        SessionState& session;
        UploadJobTable& uploads;
        GrabRequests& grabs; // also takes the sign-in and sign-out requests
        std::function<ServiceClient()> makeClient;
        std::function<bool(const QString& address)> openPage;
        // Set when the agent runs without a display, where no window can ask the user: says whether
        // a sign-in request (allowing the automatic sign-in or not) would need the sign-in dialog.
        // The calls that would open a window then fail instead.
        std::function<bool(bool allowAutoSignIn)> headlessNeedsSignInDialog = {};
        // Where the members that wait for the service run their calls when called over the bus;
        // without it they run on the calling thread.
        BackgroundTasks* serviceCalls = nullptr;
        // The grabs that show windows or start tools; without it they are not available.
        GrabCommands* grabCommands = nullptr;
    };

    // The longest member list SetMembers reads, in characters: some hundreds of members. The list is
    // read whole into a document tree, which costs many times its size.
    static constexpr qsizetype maxMembersTextLength = 64 * 1024;

    PollingClient(Services& services, const QString& owner, QObject* parent = nullptr);

    // The bus connection that made the instance; empty when made in this process.
    QString owner() const { return m_owner; }

    // The outcome of a member that waits for the service: whether it succeeded, its output text, and
    // the reason when it did not.
    using Answer = std::function<void(bool succeeded, const QString& text, const QString& error)>;
    // The members that wait for the service, for a caller in this process that must not wait: the
    // service call runs on a thread of its own and `answer` runs on the main thread once it is done
    // (at once for a request refused before any call). The error text of the instance is not touched.
    void createServiceFolder(const QString& folderXml, Answer answer);
    void setMembers(const QString& folderUuid, const QString& membersXml, Answer answer);
    void getMembers(const QString& folderUuid, Answer answer);

    int MessageText(QString& text);
    int IsLoggedIn(int& loggedIn);
    int Login(int useAutoLogin);
    int Logout();
    int GetFolders(QString& foldersXml);
    int CreateServiceFolder(const QString& folderXml, QString& newFolderXml);
    int UploadFile(int uploadId, const QString& filePath, const QString& thumbnailBasePath, const QString& documentXml,
        int isLink);
    int SetMembers(const QString& folderUuid, const QString& membersXml);
    int GetMembers(const QString& folderUuid, QString& membersXml);
    int LastErrorMessage(QString& text);
    int ServiceURL(QString& address);
    int MessageURL(QString& address);
    int GetFolder(const QString& folderUuid, QString& folderXml);
    int Ping();
    int ServiceBaseURL(QString& address);
    int UploadStart(const QString& folderUuid, int& uploadId);
    int UploadEnd(int uploadId);
    int ServiceFolderURL(const QString& folderUuid, QString& address);
    int ResetMessage();
    int GrabFiles();
    int GrabPhotos();
    int GrabFile(const QString& url, const QString& sourceUrl, const QString& documentName);
    int GrabNote();
    int GrabWebAddress(const QString& url, const QString& documentName, int isLink);
    int GotoFolder(const QString& folderUuid, const QString& extraParams);
    int GrabStart(int& grabId);
    int GrabEnd(int grabId);
    int GrabURL(int grabId, const QString& url, const QString& name, const QString& description,
        const QString& sourceUrl, int isLink);
    int GrabCancel(int grabId);
    int GrabHTMLMorsel(
        const QString& url, const QString& sourceUrl, const QString& documentName, int width, int height);
    int CachePath(QString& path);
    int GrabScreenCapture(const QString& shapeType);
    int GrabVideos();
    int PopularTags(QString& tags);
    int TagsURL(const QString& tags, QString& address);
    int GrabVoice();
    int GrabVideo();
    int SocialKinURL(QString& address);
    int GetKin(QString& kinXml);
    int UploadCancel(int uploadId);

    void Release();

Q_SIGNALS:
    void released(PollingClient* client);

private:
    // One web-service call of a member: `call` makes it and says whether it succeeded; after success
    // `record` keeps its outcome in the session and gives the member's output text. A task without a
    // call was refused before any (`refusal` says why; it may be empty).
    using ServiceWork = std::function<bool(ServiceClient& client)>;
    using ServiceRecord = std::function<QString(const ServiceClient& client)>;
    struct ServiceTask {
        ServiceWork call;
        ServiceRecord record;
        QString refusal;
    };
    ServiceTask createFolderTask(const QString& folderXml) const;
    ServiceTask setMembersTask(const QString& folderUuid, const QString& membersXml) const;
    ServiceTask getMembersTask(const QString& folderUuid) const;

    // Runs the task's call, here or (unless `inPlace`) on a worker thread, and then `answer` here.
    void runService(ServiceTask task, bool inPlace, Answer answer);
    // Runs the task and answers with Done (the output text in `output`) or Failed (the client's error
    // in the error text). Over the bus the call runs on a worker thread and the caller's answer is
    // sent when it is done, so a slow service keeps no other caller and no window waiting.
    int callService(ServiceTask task, QString* output);
    // Why `filePath` cannot be an upload item or a grabbed file (not a full path, not there, or no
    // regular file), or nothing.
    static QString fileProblem(const QString& filePath);
    // Without the agent's grab windows (an agent object made without them) these grabs fail.
    int notAvailable();
    // Runs a grab that waits for the user and answers the caller when `start`'s grab reports its end;
    // over the bus through a delayed reply, so the agent keeps serving meanwhile.
    using WaitingGrab = std::function<void(GrabCommands& commands, const std::function<void(const QString&)>& done)>;
    int answerWhenDone(const WaitingGrab& start);
    // Starts a grab whose job may wait for the sign-in, and answers with its fate: Done once its job
    // was handed over, Failed with the reason when it was dropped. Over the bus a job that waits is
    // answered by a delayed reply; a caller outside a bus call, which cannot wait, hears Done meanwhile.
    using HandOver = std::function<void(const std::function<void(const QString& error)>& done)>;
    int answerGrab(const HandOver& handOver);
    // Failed, with the reason in the error text.
    int refuse(const QString& reason);

    // Without a display: true, with the reason in the error text, when a grab would open the
    // sign-in dialog or the upload window.
    bool grabNeedsWindow();

    Services& m_services;
    QString m_owner;
    QString m_lastError;
};
