/*
 * Wraps one agent automation instance reached over D-Bus. create() asks the agent's factory for an
 * instance path and builds two proxies on it: one with the ordinary call timeout and one with no
 * practical limit. release() gives the instance back. Each blocking member first runs create(),
 * then hands its reply to succeeded(), which waits, accepts only an int status equal to Done, and
 * on Failed fetches the agent's reason into m_lastError. The callback members send through the
 * patient proxy and deliver their result later on the event loop, through answerLater or
 * answerFailed and watchers owned by the object replies() makes.
 */
#include "dbus/agentconnection.h"

#include "dbus/agentbuscontract.h"
#include "ipollingclientinterface.h"
#include "pollingclientfactoryinterface.h"

#include <QDBusPendingCallWatcher>
#include <QPointer>

#include <limits>

namespace {

const QString agentService = AgentBusContract::serviceName;
const QString factoryPath = AgentBusContract::factoryPath;

} // namespace

AgentConnection::AgentConnection(const QDBusConnection& bus)
    : m_bus(bus)
{
}

// Destruction releases the instance, so the agent is told even when the owner never called
// release().
AgentConnection::~AgentConnection() { release(); }

QObject* AgentConnection::replies()
{
    // Made on demand. It is the parent of every watcher and the receiver of their finished
    // signals, so destroying it with this object drops the pending callbacks and none of them
    // reaches a destroyed connection.
    if (!m_replies)
        m_replies = std::make_unique<QObject>();
    return m_replies.get();
}

void AgentConnection::answerLater(const QDBusPendingCall& call, QObject* context, AnswerHandler done)
{
    auto* watcher = new QDBusPendingCallWatcher(call, replies());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, replies(),
        [this, watcher, context = QPointer<QObject>(context), done = std::move(done)] {
            // The watcher cannot be deleted inside its own signal, so its deletion waits for the
            // event loop.
            watcher->deleteLater();
            Answer answer;
            // The call has already finished, so only the status check runs here; a Failed status
            // still costs one blocking LastErrorMessage call.
            answer.succeeded = succeeded(*watcher);
            const QVariantList arguments = watcher->reply().arguments();
            // The text is the reply's second argument. A Done reply carrying a folder record
            // yields that record, while a Done reply with only the status leaves text empty.
            if (answer.succeeded && arguments.size() > 1)
                answer.text = arguments.at(1).toString();
            // m_lastError changes only when the agent reports Failed with a readable reason, so a
            // call that broke (no reply, wrong type) carries the earlier reason or an empty one.
            if (!answer.succeeded)
                answer.error = m_lastError;
            // The QPointer turns null once the context is destroyed, and it is null from the start
            // when no context was given; in either case done never runs.
            if (context)
                done(answer);
        });
}

void AgentConnection::answerFailed(QObject* context, AnswerHandler done)
{
    // Queued so that done runs only after the member has returned; the error text is taken at this
    // moment, not when the callback runs.
    QMetaObject::invokeMethod(
        replies(),
        [context = QPointer<QObject>(context), done = std::move(done), error = m_lastError] {
            if (context)
                done({ false, QString(), error });
        },
        Qt::QueuedConnection);
}

void AgentConnection::createServiceFolder(const QString& folderXml, QObject* context, AnswerHandler done)
{
    // create() may block for up to callTimeoutMs on the factory; if it fails, the answer still
    // comes through the event loop and never inside this call.
    if (!create()) {
        answerFailed(context, std::move(done));
        return;
    }
    // The patient proxy has no practical time limit, so the agent's own service time-out decides
    // how long this waits.
    answerLater(patientClient().CreateServiceFolder(folderXml), context, std::move(done));
}

void AgentConnection::setMembers(
    const QString& folderUuid, const QString& membersXml, QObject* context, AnswerHandler done)
{
    if (!create()) {
        answerFailed(context, std::move(done));
        return;
    }
    answerLater(patientClient().SetMembers(folderUuid, membersXml), context, std::move(done));
}

void AgentConnection::getMembers(const QString& folderUuid, QObject* context, AnswerHandler done)
{
    if (!create()) {
        answerFailed(context, std::move(done));
        return;
    }
    answerLater(patientClient().GetMembers(folderUuid), context, std::move(done));
}

// An existing instance is kept, so only the first call, or the first call after release(), goes to
// the factory.
bool AgentConnection::create()
{
    if (m_client)
        return true;
    DeskagentPollingClientFactoryInterface factory(agentService, factoryPath, m_bus);
    factory.setTimeout(callTimeoutMs);
    // Blocking factory call, bounded by callTimeoutMs; its reply carries the object path of the
    // new instance.
    const QDBusReply<QDBusObjectPath> instance = factory.CreateInstance();
    // An error reply and an empty path both count as unreachable, and they leave the object
    // without an instance.
    if (!instance.isValid() || instance.value().path().isEmpty())
        return false;
    m_instancePath = instance.value().path();
    m_client = std::make_unique<DeskagentIPollingClientInterface>(agentService, m_instancePath, m_bus);
    m_client->setTimeout(callTimeoutMs);
    // Both proxies point at the same instance path and differ only in the timeout set on each.
    m_patientClient = std::make_unique<DeskagentIPollingClientInterface>(agentService, m_instancePath, m_bus);
    // INT_MAX milliseconds is about 24.8 days, which in practice means no limit on the client
    // side.
    m_patientClient->setTimeout(std::numeric_limits<int>::max());
    return true;
}

void AgentConnection::release()
{
    if (!m_client)
        return;
    // Nobody waits for the answer: an agent that is gone has nothing left to free.
    DeskagentPollingClientInstanceInterface(agentService, m_instancePath, m_bus).Release();
    // m_lastError is not cleared here, so lastError() still reports the last reason from the old
    // instance.
    m_client.reset();
    m_patientClient.reset();
    m_instancePath.clear();
}

bool AgentConnection::succeeded(const QDBusPendingCall& call)
{
    // waitForFinished is not const, so a local handle is taken to block until the call ends.
    QDBusPendingCall pending = call;
    pending.waitForFinished();
    const QDBusMessage reply = pending.reply();
    // An error message, a reply without arguments, or a reply whose first argument is not an int
    // all count as failure and leave m_lastError untouched.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()
        || reply.arguments().constFirst().metaType() != QMetaType::fromType<int>())
        return false;
    const int result = reply.arguments().constFirst().toInt();
    if (result == AgentBusContract::Failed) {
        // The reason is always asked of the ordinary proxy, even when the failed call went through
        // the patient one, and the text is taken only when that reply's own status is Done.
        QDBusPendingReply<int, QString> reason = m_client->LastErrorMessage();
        reason.waitForFinished();
        if (!reason.isError() && reason.value() == AgentBusContract::Done)
            m_lastError = reason.argumentAt<1>();
    }
    // Any status other than Done is a failure, whether or not it was Failed.
    return result == AgentBusContract::Done;
}

bool AgentConnection::ping()
{
    if (!create())
        return false;
    // When Ping does not succeed, the old instance is dropped and a new one is made, which reaches
    // a restarted agent. The result then says only whether that new instance was made, not whether
    // it answered a ping.
    if (succeeded(client().Ping()))
        return true;
    release();
    return create();
}

bool AgentConnection::isLoggedIn(bool checkAliveFirst)
{
    if (checkAliveFirst)
        ping();
    int loggedIn = 0;
    // The status and the flag must both pass, so a Done reply whose value isTrue rejects still
    // gives false.
    return create() && succeeded(client().IsLoggedIn(), loggedIn) && AgentBusContract::isTrue(loggedIn);
}

bool AgentConnection::messageText(QString& text) { return create() && succeeded(client().MessageText(), text); }

bool AgentConnection::login(bool useAutoLogin)
{
    return create() && succeeded(client().Login(AgentBusContract::flag(useAutoLogin)));
}

bool AgentConnection::logout() { return create() && succeeded(client().Logout()); }

bool AgentConnection::getFolders(QString& foldersXml)
{
    return create() && succeeded(client().GetFolders(), foldersXml);
}

// Blocking twin of the callback form. It runs on the patient proxy, so it may wait as long as the
// service does.
bool AgentConnection::createServiceFolder(const QString& folderXml, QString& newFolderXml)
{
    return create() && succeeded(patientClient().CreateServiceFolder(folderXml), newFolderXml);
}

bool AgentConnection::uploadFile(
    qint32 uploadId, const QString& filePath, const QString& thumbnailBasePath, const QString& documentXml, bool isLink)
{
    return create()
        && succeeded(
            client().UploadFile(uploadId, filePath, thumbnailBasePath, documentXml, AgentBusContract::flag(isLink)));
}

bool AgentConnection::setMembers(const QString& folderUuid, const QString& membersXml)
{
    return create() && succeeded(patientClient().SetMembers(folderUuid, membersXml));
}

bool AgentConnection::getMembers(const QString& folderUuid, QString& membersXml)
{
    return create() && succeeded(patientClient().GetMembers(folderUuid), membersXml);
}

bool AgentConnection::lastErrorMessage(QString& text)
{
    return create() && succeeded(client().LastErrorMessage(), text);
}

bool AgentConnection::serviceUrl(QString& address) { return create() && succeeded(client().ServiceURL(), address); }

bool AgentConnection::messageUrl(QString& address) { return create() && succeeded(client().MessageURL(), address); }

bool AgentConnection::getFolder(const QString& folderUuid, QString& folderXml)
{
    return create() && succeeded(client().GetFolder(folderUuid), folderXml);
}

bool AgentConnection::serviceBaseUrl(QString& address)
{
    return create() && succeeded(client().ServiceBaseURL(), address);
}

bool AgentConnection::uploadStart(const QString& folderUuid, qint32& uploadId)
{
    return create() && succeeded(client().UploadStart(folderUuid), uploadId);
}

// Ending an upload goes through the patient proxy, while starting it, adding files and cancelling
// use the ordinary timeout.
bool AgentConnection::uploadEnd(qint32 uploadId) { return create() && succeeded(patientClient().UploadEnd(uploadId)); }

bool AgentConnection::serviceFolderUrl(const QString& folderUuid, QString& address)
{
    return create() && succeeded(client().ServiceFolderURL(folderUuid), address);
}

bool AgentConnection::resetMessage() { return create() && succeeded(client().ResetMessage()); }

// The grabs that wait for the user go through the patient proxy; grabVoice and grabScreenCapture
// use the ordinary one.
bool AgentConnection::grabFiles() { return create() && succeeded(patientClient().GrabFiles()); }

bool AgentConnection::grabPhotos() { return create() && succeeded(patientClient().GrabPhotos()); }

bool AgentConnection::grabFile(const QString& url, const QString& sourceUrl, const QString& documentName)
{
    return create() && succeeded(patientClient().GrabFile(url, sourceUrl, documentName));
}

bool AgentConnection::grabNote() { return create() && succeeded(patientClient().GrabNote()); }

bool AgentConnection::grabWebAddress(const QString& url, const QString& documentName, bool isLink)
{
    return create() && succeeded(patientClient().GrabWebAddress(url, documentName, AgentBusContract::flag(isLink)));
}

bool AgentConnection::gotoFolder(const QString& folderUuid, const QString& extraParams)
{
    return create() && succeeded(client().GotoFolder(folderUuid, extraParams));
}

// grabStart, grabUrl and grabCancel keep the ordinary timeout; only grabEnd waits without a limit.
bool AgentConnection::grabStart(qint32& grabId) { return create() && succeeded(client().GrabStart(), grabId); }

bool AgentConnection::grabEnd(qint32 grabId) { return create() && succeeded(patientClient().GrabEnd(grabId)); }

bool AgentConnection::grabUrl(qint32 grabId, const QString& url, const QString& name, const QString& description,
    const QString& sourceUrl, bool isLink)
{
    return create()
        && succeeded(client().GrabURL(grabId, url, name, description, sourceUrl, AgentBusContract::flag(isLink)));
}

bool AgentConnection::grabCancel(qint32 grabId) { return create() && succeeded(client().GrabCancel(grabId)); }

bool AgentConnection::grabHtmlMorsel(
    const QString& url, const QString& sourceUrl, const QString& documentName, qint32 width, qint32 height)
{
    return create() && succeeded(patientClient().GrabHTMLMorsel(url, sourceUrl, documentName, width, height));
}

bool AgentConnection::cachePath(QString& path) { return create() && succeeded(client().CachePath(), path); }

bool AgentConnection::grabScreenCapture(const QString& shapeType)
{
    return create() && succeeded(client().GrabScreenCapture(shapeType));
}

bool AgentConnection::grabVideos() { return create() && succeeded(patientClient().GrabVideos()); }

bool AgentConnection::popularTags(QString& tags) { return create() && succeeded(client().PopularTags(), tags); }

bool AgentConnection::tagsUrl(const QString& tags, QString& address)
{
    return create() && succeeded(client().TagsURL(tags), address);
}

bool AgentConnection::grabVoice() { return create() && succeeded(client().GrabVoice()); }

bool AgentConnection::grabVideo() { return create() && succeeded(patientClient().GrabVideo()); }

bool AgentConnection::socialKinUrl(QString& address) { return create() && succeeded(client().SocialKinURL(), address); }

bool AgentConnection::getKin(QString& kinXml) { return create() && succeeded(client().GetKin(), kinXml); }

bool AgentConnection::uploadCancel(qint32 uploadId) { return create() && succeeded(client().UploadCancel(uploadId)); }
