/*
 * Implements each bus member of one automation client instance; every member returns the
 * contract's Done or Failed and leaves its reason in m_lastError for LastErrorMessage. Quick
 * members read or change the shared session, upload table and grab table directly. Members that
 * wait for the web service build a ServiceTask (a call and a record step) and run it on the shared
 * task runner, answering through a delayed bus reply. Grab members hand their work to GrabCommands
 * or GrabRequests and, inside a bus call, also answer later; without a display, members that would
 * open a window fail with a reason.
 */
#include "bus/pollingclient.h"

#include "bus/backgroundtasks.h"
#include "bus/checkedbusobject.h"
#include "commands/grabcommands.h"
#include "core/agentsettings.h"
#include "core/folderrecord.h"
#include "core/memberlist.h"
#include "dbus/agentbuscontract.h"
#include "service/grabjob.h"
#include "service/grabrequests.h"
#include "service/sessionstate.h"
#include "service/uploadjobtable.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <memory>

using AgentBusContract::Done;
using AgentBusContract::Failed;

namespace {

const QLatin1String noSignInWindow(
    "The Vistrel agent runs without a display, so it cannot show the sign-in window. Store the e-mail "
    "address and password for automatic sign-in (deskagent --store-credentials EMAIL), or start the agent "
    "inside a desktop session.");
const QLatin1String noUploadWindow(
    "The Vistrel agent runs without a display, so it cannot show the upload window for this grab.");

} // namespace

PollingClient::PollingClient(Services& services, const QString& owner, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_owner(owner)
{
}

// Used when no window commands were set: it sets the reason and gives Failed for the member to
// return.
int PollingClient::notAvailable()
{
    m_lastError = QStringLiteral("This Vistrel agent shows no windows, so it cannot do that.");
    return Failed;
}

int PollingClient::answerWhenDone(const WaitingGrab& start)
{
    // grabNeedsWindow has already set the reason.
    if (grabNeedsWindow())
        return Failed;
    if (!m_services.grabCommands)
        return notAvailable();
    m_lastError.clear();
    // Empty outside a bus call; then the member's own return must carry the result.
    const std::optional<CheckedBusObject::DelayedReply> reply = CheckedBusObject::delayReply();
    // Shared between the completion callback and this frame. If start finishes before returning,
    // the result is known here; otherwise Done is returned, and inside a bus call the delayed
    // reply answers instead.
    auto answered = std::make_shared<std::optional<int>>();
    // The instance may be released before the grab ends; the reply still goes out.
    start(*m_services.grabCommands, [self = QPointer(this), reply, answered](const QString& error) {
        const int result = error.isEmpty() ? Done : Failed;
        *answered = result;
        if (self)
            self->m_lastError = error;
        if (reply)
            reply->send({ result });
    });
    return answered->value_or(Done); // not sent when the reply waits: it answers instead
}

int PollingClient::answerGrab(const HandOver& handOver)
{
    const std::optional<CheckedBusObject::DelayedReply> reply = CheckedBusObject::delayReply();
    auto answered = std::make_shared<std::optional<int>>();
    handOver([self = QPointer(this), reply, answered](const QString& error) {
        const int result = error.isEmpty() ? Done : Failed;
        *answered = result;
        // Only an error is stored, so a success leaves an earlier error text in place.
        if (self && !error.isEmpty())
            self->m_lastError = error;
        if (reply)
            reply->send({ result });
    });
    // A caller outside a bus call (a test's direct call) cannot wait: its job goes ahead once signed in.
    return answered->value_or(Done); // not sent when the reply waits: it answers instead
}

int PollingClient::refuse(const QString& reason)
{
    m_lastError = reason;
    return Failed;
}

int PollingClient::MessageText(QString& text)
{
    text = m_services.session.messageText();
    return Done;
}

int PollingClient::IsLoggedIn(int& loggedIn)
{
    // flag() gives the contract's integer form of the bool.
    loggedIn = AgentBusContract::flag(m_services.session.isSignedIn());
    return Done;
}

bool PollingClient::grabNeedsWindow()
{
    if (!m_services.headlessNeedsSignInDialog)
        return false;
    // Asked with automatic sign-in not allowed: a true answer makes the reason the sign-in window,
    // otherwise the upload window. Whenever a check is set at all, every grab that calls this
    // fails.
    m_lastError = m_services.headlessNeedsSignInDialog(false) ? noSignInWindow : noUploadWindow;
    return true;
}

int PollingClient::Login(int useAutoLogin)
{
    const bool allowAutoSignIn = AgentBusContract::isTrue(useAutoLogin);
    // Headless, the request still goes out when the check says no dialog is needed for this
    // allowAutoSignIn.
    if (m_services.headlessNeedsSignInDialog && m_services.headlessNeedsSignInDialog(allowAutoSignIn)) {
        m_lastError = noSignInWindow;
        return Failed;
    }
    // Emitted on the shared grabs object; when a controller was given, its queued connection
    // delivers the request after this call is answered.
    Q_EMIT m_services.grabs.signInRequested(allowAutoSignIn);
    return Done;
}

int PollingClient::Logout()
{
    Q_EMIT m_services.grabs.signOutRequested();
    return Done;
}

int PollingClient::GetFolders(QString& foldersXml)
{
    foldersXml = m_services.session.foldersXml();
    return Done;
}

void PollingClient::runService(ServiceTask task, bool inPlace, Answer answer)
{
    // A task without a call was refused while it was being built, and its refusal text becomes the
    // error.
    if (!task.call) {
        answer(false, QString(), task.refusal);
        return;
    }
    // In place means at once on this thread, which is also the path when no task runner was set.
    if (inPlace || !m_services.serviceCalls) {
        ServiceClient client = m_services.makeClient();
        const bool succeeded = task.call(client);
        answer(succeeded, succeeded ? task.record(client) : QString(), succeeded ? QString() : client.lastError());
        return;
    }
    // The client is made here, where the agent's settings are read; the worker only uses it.
    auto client = std::make_shared<ServiceClient>(m_services.makeClient());
    // Shared with the worker; the done step reads it on the owner's thread only after the worker
    // has finished.
    auto succeeded = std::make_shared<bool>(false);
    m_services.serviceCalls->run([client, succeeded, call = std::move(task.call)] { *succeeded = call(*client); },
        [client, succeeded, record = std::move(task.record), answer = std::move(answer)] {
            // The record step runs here on the owner's thread, where it may change the session.
            answer(*succeeded, *succeeded ? record(*client) : QString(), *succeeded ? QString() : client->lastError());
        });
}

int PollingClient::callService(ServiceTask task, QString* output)
{
    m_lastError.clear();
    // Without a task runner no reply is delayed, so the call runs in place and its result is
    // returned; the same happens outside a bus call.
    const std::optional<CheckedBusObject::DelayedReply> reply
        = m_services.serviceCalls ? CheckedBusObject::delayReply() : std::nullopt;
    if (!reply) {
        int result = Failed;
        // The answer runs before runService returns, so capturing by reference stays within this
        // frame.
        runService(std::move(task), true, [&](bool succeeded, const QString& text, const QString& error) {
            result = succeeded ? Done : Failed;
            m_lastError = error;
            if (output && succeeded)
                *output = text;
        });
        return result;
    }
    // The instance may be released meanwhile; its caller is answered all the same.
    runService(std::move(task), false,
        [self = QPointer(this), reply = *reply, hasOutput = output != nullptr](
            bool succeeded, const QString& text, const QString& error) {
            if (self)
                self->m_lastError = error;
            const int result = succeeded ? Done : Failed;
            // The reply follows the member's signature: the result, then the output text when the
            // member has one.
            reply.send(hasOutput ? QVariantList { result, text } : QVariantList { result });
        });
    return Failed; // not sent: the delayed reply answers
}

PollingClient::ServiceTask PollingClient::createFolderTask(const QString& folderXml) const
{
    FolderRecord folder;
    // XML that does not parse gives a task with neither a call nor a refusal text.
    if (!folder.fromText(folderXml))
        return {};
    SessionState& session = m_services.session;
    // Kept in a shared pointer so that the call on the worker and the record step on the owner's
    // thread work on one record.
    auto created = std::make_shared<FolderRecord>(folder);
    return { [created](ServiceClient& client) { return client.createNewFolder(*created); },
        [created, &session](const ServiceClient& client) {
            // Runs only after success: it stores the service's folders change time, adds the
            // folder to the session and returns its XML as the output.
            session.setFoldersChangeTime(client.foldersChangeTime());
            session.addFolder(*created);
            return created->toText();
        },
        {} };
}

int PollingClient::CreateServiceFolder(const QString& folderXml, QString& newFolderXml)
{
    return callService(createFolderTask(folderXml), &newFolderXml);
}

void PollingClient::createServiceFolder(const QString& folderXml, Answer answer)
{
    runService(createFolderTask(folderXml), false, std::move(answer));
}

QString PollingClient::fileProblem(const QString& filePath)
{
    // For example "notes.txt" and "" are both refused here.
    if (filePath.isEmpty() || !QDir::isAbsolutePath(filePath))
        return QStringLiteral("The file to upload must be named by its full path: \"%1\".").arg(filePath);
    // Only regular files have an end: a device, a pipe or a socket would be read for ever. A file
    // that is not there could only fail later, after the caller was told all went well.
    const QFileInfo file(filePath);
    if (!file.exists())
        return QStringLiteral("The file \"%1\" does not exist.").arg(filePath);
    if (!file.isFile())
        return QStringLiteral("Only files can be uploaded, and \"%1\" is none.").arg(filePath);
    return {};
}

int PollingClient::UploadFile(
    int uploadId, const QString& filePath, const QString& thumbnailBasePath, const QString& documentXml, int isLink)
{
    m_lastError.clear();
    // A link needs no local file, so only non-links are checked.
    if (!AgentBusContract::isTrue(isLink)) {
        m_lastError = fileProblem(filePath);
        if (!m_lastError.isEmpty())
            return Failed;
    }
    // The int from the bus is cast to the table's handle, and the table decides whether the item
    // is added.
    const bool added = m_services.uploads.addItem(
        UploadJobTable::Handle(uploadId), filePath, thumbnailBasePath, documentXml, AgentBusContract::isTrue(isLink));
    return added ? Done : Failed;
}

PollingClient::ServiceTask PollingClient::setMembersTask(const QString& folderUuid, const QString& membersXml) const
{
    // Measured before parsing, so an oversized text is refused without being parsed.
    if (membersXml.size() > maxMembersTextLength)
        return { {}, {},
            QStringLiteral("The member list is too long: %1 characters, at most %2.")
                .arg(membersXml.size())
                .arg(maxMembersTextLength) };
    auto members = std::make_shared<MemberList>();
    if (!members->fromText(membersXml))
        return {};
    SessionState& session = m_services.session;
    // The count is passed to the service call and read afterwards by the record step, which stores
    // it in the session for the folder.
    auto count = std::make_shared<int>(0);
    return { [folderUuid, members, count](
                 ServiceClient& client) { return client.setMembers(folderUuid, *members, *count); },
        [folderUuid, count, &session](const ServiceClient&) {
            session.setMemberCount(folderUuid, *count);
            // SetMembers has no output, so the text returned is empty.
            return QString();
        },
        {} };
}

PollingClient::ServiceTask PollingClient::getMembersTask(const QString& folderUuid) const
{
    auto members = std::make_shared<MemberList>();
    return { [folderUuid, members](ServiceClient& client) { return client.getMembers(folderUuid, *members); },
        [members](const ServiceClient&) { return members->toText(); }, {} };
}

int PollingClient::SetMembers(const QString& folderUuid, const QString& membersXml)
{
    return callService(setMembersTask(folderUuid, membersXml), nullptr);
}

int PollingClient::GetMembers(const QString& folderUuid, QString& membersXml)
{
    return callService(getMembersTask(folderUuid), &membersXml);
}

void PollingClient::setMembers(const QString& folderUuid, const QString& membersXml, Answer answer)
{
    runService(setMembersTask(folderUuid, membersXml), false, std::move(answer));
}

void PollingClient::getMembers(const QString& folderUuid, Answer answer)
{
    runService(getMembersTask(folderUuid), false, std::move(answer));
}

int PollingClient::LastErrorMessage(QString& text)
{
    text = m_lastError;
    return Done;
}

int PollingClient::ServiceURL(QString& address)
{
    // Built from the session's current token on each call.
    address = AgentSettings::instance().serviceUrl(m_services.session.token());
    return Done;
}

int PollingClient::MessageURL(QString& address)
{
    address = m_services.session.messageAddress();
    return Done;
}

int PollingClient::GetFolder(const QString& folderUuid, QString& folderXml)
{
    FolderRecord folder;
    // An unknown folder still answers Done and leaves the output unset.
    if (m_services.session.findFolder(folderUuid, folder))
        folderXml = folder.toText();
    return Done;
}

int PollingClient::Ping() { return Done; }

int PollingClient::ServiceBaseURL(QString& address)
{
    address = AgentSettings::instance().serviceBaseAddress();
    return Done;
}

int PollingClient::UploadStart(const QString& folderUuid, int& uploadId)
{
    // Opening a job has no failure here; the table's handle is cast to the contract's int.
    uploadId = int(m_services.uploads.openJob(folderUuid));
    return Done;
}

int PollingClient::UploadEnd(int uploadId)
{
    // An earlier error text stays when the job starts.
    return m_services.uploads.endJob(UploadJobTable::Handle(uploadId), m_lastError) ? Done : Failed;
}

int PollingClient::ServiceFolderURL(const QString& folderUuid, QString& address)
{
    address = AgentSettings::instance().serviceFolderUrl(folderUuid, m_services.session.token());
    return Done;
}

int PollingClient::ResetMessage()
{
    m_services.session.resetMessage();
    return Done;
}

int PollingClient::GrabFiles()
{
    // pickFiles answers through done, possibly later, and answerWhenDone turns that answer into
    // the bus reply.
    return answerWhenDone(
        [](GrabCommands& commands, const auto& done) { commands.pickFiles(FilePicker::Kind::Files, done); });
}

int PollingClient::GrabPhotos()
{
    return answerWhenDone(
        [](GrabCommands& commands, const auto& done) { commands.pickFiles(FilePicker::Kind::Photos, done); });
}

int PollingClient::GrabFile(const QString& url, const QString& sourceUrl, const QString& documentName)
{
    if (grabNeedsWindow())
        return Failed;
    // The texts are checked first, then the file; the first problem found becomes the error.
    if (const QString problem = GrabRequests::textProblem({ url, sourceUrl, documentName }); !problem.isEmpty())
        return refuse(problem);
    // Here the address must be a local absolute path that names an existing regular file.
    if (const QString problem = fileProblem(url); !problem.isEmpty())
        return refuse(problem);
    // The lambda captures by reference, which holds because answerGrab calls handOver before it
    // returns.
    return answerGrab(
        [&](const GrabRequests::Done& done) { m_services.grabs.grabFile(url, sourceUrl, documentName, done); });
}

int PollingClient::GrabNote()
{
    if (grabNeedsWindow())
        return Failed;
    return answerGrab([this](const GrabRequests::Done& done) { m_services.grabs.grabNote(done); });
}

int PollingClient::GrabWebAddress(const QString& url, const QString& documentName, int isLink)
{
    if (grabNeedsWindow())
        return Failed;
    if (const QString problem = GrabRequests::textProblem({ url, documentName }); !problem.isEmpty())
        return refuse(problem);
    return answerGrab([&](const GrabRequests::Done& done) {
        m_services.grabs.grabWebAddress(url, documentName, AgentBusContract::isTrue(isLink), done);
    });
}

int PollingClient::GotoFolder(const QString& folderUuid, const QString& extraParams)
{
    QString address = AgentSettings::instance().serviceFolderUrl(folderUuid, m_services.session.token());
    // For example, extraParams "view=list" is appended to the folder address as "&view=list".
    if (!extraParams.isEmpty())
        address += u'&' + extraParams;
    // The opener's result is not used; the member answers Done either way.
    m_services.openPage(address);
    return Done;
}

int PollingClient::GrabStart(int& grabId)
{
    // Zero is the id left when no job opens, and GrabCancel treats zero as nothing to cancel.
    grabId = 0;
    QString error;
    // The owner given here is passed again to every later call on the job.
    const std::optional<GrabJobTable::Id> id = m_services.grabs.start(m_owner, error);
    if (!id)
        return refuse(error);
    grabId = *id;
    return Done;
}

int PollingClient::GrabEnd(int grabId)
{
    // Without a display the job is dropped and the caller hears why; signed out it waits for the
    // sign-in, and the caller hears how that ended. A job without items is dropped without a window:
    // there is nothing to upload.
    if (grabNeedsWindow()) {
        // The job is cancelled first, so it does not stay open after the failure.
        m_services.grabs.cancel(grabId, m_owner);
        return Failed;
    }
    // take removes the job from the table, so a second GrabEnd for the same id is refused.
    std::unique_ptr<GrabJob> job = m_services.grabs.take(grabId, m_owner);
    if (!job)
        return refuse(QStringLiteral("No grab job %1 is open.").arg(grabId));
    if (job->items.isEmpty())
        return Done;
    // The job is moved into handOver while answerGrab runs, still inside this frame.
    return answerGrab([&](const GrabRequests::Done& done) { m_services.grabs.handOver(std::move(job), done); });
}

int PollingClient::GrabURL(int grabId, const QString& url, const QString& name, const QString& description,
    const QString& sourceUrl, int isLink)
{
    QString error;
    if (m_services.grabs.addUrl(
            grabId, m_owner, url, name, description, sourceUrl, AgentBusContract::isTrue(isLink), error))
        return Done;
    return refuse(error);
}

int PollingClient::GrabCancel(int grabId)
{
    // Zero, the id a failed GrabStart leaves, always answers Done.
    return grabId == 0 || m_services.grabs.cancel(grabId, m_owner) ? Done : Failed;
}

int PollingClient::GrabHTMLMorsel(
    const QString& url, const QString& sourceUrl, const QString& documentName, int width, int height)
{
    if (grabNeedsWindow())
        return Failed;
    if (const QString problem = GrabRequests::textProblem({ url, sourceUrl, documentName }); !problem.isEmpty())
        return refuse(problem);
    return answerGrab([&](const GrabRequests::Done& done) {
        m_services.grabs.grabHtmlMorsel(url, sourceUrl, documentName, width, height, done);
    });
}

int PollingClient::CachePath(QString& path)
{
    path = AgentSettings::instance().cacheFolder();
    return Done;
}

int PollingClient::GrabScreenCapture(const QString& shapeType)
{
    // startScreenCapture answers at once, and its returned error text finishes the grab straight
    // away.
    return answerWhenDone(
        [&shapeType](GrabCommands& commands, const auto& done) { done(commands.startScreenCapture(shapeType)); });
}

int PollingClient::GrabVideos()
{
    return answerWhenDone(
        [](GrabCommands& commands, const auto& done) { commands.pickFiles(FilePicker::Kind::Videos, done); });
}

int PollingClient::PopularTags(QString& tags)
{
    tags = m_services.session.popularTags();
    return Done;
}

int PollingClient::TagsURL(const QString& tags, QString& address)
{
    address = AgentSettings::instance().tagsUrl(tags, m_services.session.token());
    return Done;
}

int PollingClient::GrabVoice()
{
    return answerWhenDone(
        [](GrabCommands& commands, const auto& done) { done(commands.startTool(ToolLauncher::Tool::VoiceRecorder)); });
}

int PollingClient::GrabVideo()
{
    return answerWhenDone([](GrabCommands& commands, const auto& done) { commands.shootVideo(done); });
}

int PollingClient::SocialKinURL(QString& address)
{
    address = AgentSettings::instance().socialKinUrl(m_services.session.token());
    return Done;
}

int PollingClient::GetKin(QString& kinXml)
{
    kinXml = m_services.session.profileXml();
    return Done;
}

int PollingClient::UploadCancel(int uploadId)
{
    if (m_services.uploads.cancelJob(UploadJobTable::Handle(uploadId)))
        return Done;
    // Any id that cancelJob does not cancel gets this reason.
    m_lastError = QStringLiteral("No upload %1 is open.").arg(uploadId);
    return Failed;
}

// The instance does not delete itself; whatever listens to released decides what happens to it.
void PollingClient::Release() { Q_EMIT released(this); }
