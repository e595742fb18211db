/*
 * Serves one bus client's calls on the agent. Each public method first passes admitted(), then
 * reads from or asks the shared Services: the session, the upload table, the grab requests, the
 * main window, or a fresh service client per call. It answers with S_OK or S_FALSE plus
 * out-parameters. m_lastError is the instance's only error text: some calls clear it first,
 * failing calls set it, and LastErrorMessage hands back whatever the latest one left. Uploads run
 * as UploadStart, then UploadFile per item with the returned id, then UploadEnd; grab batches run
 * as GrabStart, GrabURL, then GrabEnd or GrabCancel.
 */
#include "pollingclient.h"

#include "agentmessage.h"
#include "agentsettings.h"
#include "buscallercheck.h"
#include "folderrecord.h"
#include "grabrequests.h"
#include "memberlist.h"
#include "sessionstate.h"
#include "uploadjobtable.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

// m_owner is the bus name of the client that created the instance, or empty for a direct call; the
// factory matches it when that name leaves the bus.
PollingClient::PollingClient(Services& services, const QString& owner, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_owner(owner)
{
}

// True for a direct, non-bus call, when no caller check is set, or when the check allows the
// sender's bus name. Otherwise the sender gets AccessDenied, and because QDBusContext then
// withholds the normal reply, the S_FALSE each method returns is never sent to that sender.
bool PollingClient::admitted()
{
    if (!calledFromDBus() || !m_services.callers || m_services.callers->allows(message().service()))
        return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("The Vistrel agent serves only its own user."));
    return false;
}

// The shared answer of the grab methods that only report unavailability: S_FALSE, with the reason
// left for LastErrorMessage.
int PollingClient::notAvailable()
{
    m_lastError = QStringLiteral("This version of the Vistrel agent cannot do that yet.");
    return S_FALSE;
}

int PollingClient::MessageText(QString& text)
{
    if (!admitted())
        return S_FALSE;
    text = m_services.session.messageText();
    return S_OK;
}

int PollingClient::IsLoggedIn(int& loggedIn)
{
    if (!admitted())
        return S_FALSE;
    loggedIn = flag(m_services.session.isSignedIn());
    return S_OK;
}

int PollingClient::Login(int useAutoLogin)
{
    if (!admitted())
        return S_FALSE;
    // The third argument carries the automatic sign-in choice and the fourth is 1, against 0 from
    // Logout. S_OK means only that the request was posted to the main window, not that signing in
    // succeeded.
    AgentMessage::post(m_services.mainWindow, AgentMessage::WM_APP_SIGNINREQUEST, isTrue(useAutoLogin) ? 1 : 0, 1);
    return S_OK;
}

int PollingClient::Logout()
{
    if (!admitted())
        return S_FALSE;
    AgentMessage::post(m_services.mainWindow, AgentMessage::WM_APP_SIGNINREQUEST, 0, 0);
    return S_OK;
}

int PollingClient::GetFolders(QString& foldersXml)
{
    if (!admitted())
        return S_FALSE;
    foldersXml = m_services.session.foldersXml();
    return S_OK;
}

int PollingClient::CreateServiceFolder(const QString& folderXml, QString& newFolderXml)
{
    if (!admitted())
        return S_FALSE;
    // Cleared first so that a failure below leaves no stale message from an earlier call; a folder
    // text that does not parse returns S_FALSE with this empty text.
    m_lastError.clear();
    FolderRecord folder;
    if (!folder.fromText(folderXml))
        return S_FALSE;
    // A fresh service client for this call alone; its lastError is copied out before it goes out
    // of scope.
    ServiceClient client = m_services.makeClient();
    if (!client.createNewFolder(folder)) {
        m_lastError = client.lastError();
        return S_FALSE;
    }
    // Only after the service accepted the folder is the session given the service's change time
    // and the new record; the reply is built from that same record.
    m_services.session.setFoldersChangeTime(client.foldersChangeTime());
    m_services.session.addFolder(folder);
    newFolderXml = folder.toText();
    return S_OK;
}

int PollingClient::UploadFile(
    int uploadId, const QString& filePath, const QString& thumbnailBasePath, const QString& documentXml, int isLink)
{
    if (!admitted())
        return S_FALSE;
    m_lastError.clear();
    // uploadId must come from UploadStart, and the int is turned back into the table's handle. A
    // refused item gives S_FALSE, and this method sets no error text of its own.
    const bool added = m_services.uploads.addItem(
        UploadJobTable::Handle(uploadId), filePath, thumbnailBasePath, documentXml, isTrue(isLink));
    return added ? S_OK : S_FALSE;
}

int PollingClient::SetMembers(const QString& folderUuid, const QString& membersXml)
{
    if (!admitted())
        return S_FALSE;
    m_lastError.clear();
    MemberList members;
    if (!members.fromText(membersXml))
        return S_FALSE;
    ServiceClient client = m_services.makeClient();
    // Filled by the service call with the folder's member count, which is then stored in the
    // session under the folder's id.
    int count = 0;
    if (!client.setMembers(folderUuid, members, count)) {
        m_lastError = client.lastError();
        return S_FALSE;
    }
    m_services.session.setMemberCount(folderUuid, count);
    return S_OK;
}

int PollingClient::GetMembers(const QString& folderUuid, QString& membersXml)
{
    if (!admitted())
        return S_FALSE;
    m_lastError.clear();
    ServiceClient client = m_services.makeClient();
    MemberList members;
    if (!client.getMembers(folderUuid, members)) {
        m_lastError = client.lastError();
        return S_FALSE;
    }
    membersXml = members.toText();
    return S_OK;
}

int PollingClient::LastErrorMessage(QString& text)
{
    if (!admitted())
        return S_FALSE;
    text = m_lastError;
    return S_OK;
}

int PollingClient::ServiceURL(QString& address)
{
    if (!admitted())
        return S_FALSE;
    address = AgentSettings::instance().serviceUrl(m_services.session.token());
    return S_OK;
}

int PollingClient::MessageURL(QString& address)
{
    if (!admitted())
        return S_FALSE;
    address = m_services.session.messageAddress();
    return S_OK;
}

int PollingClient::GetFolder(const QString& folderUuid, QString& folderXml)
{
    if (!admitted())
        return S_FALSE;
    // An unknown folder still answers S_OK and leaves folderXml as it was.
    FolderRecord folder;
    if (m_services.session.findFolder(folderUuid, folder))
        folderXml = folder.toText();
    return S_OK;
}

// Answers only whether the caller is admitted; nothing else is touched.
int PollingClient::Ping() { return admitted() ? S_OK : S_FALSE; }

int PollingClient::ServiceBaseURL(QString& address)
{
    if (!admitted())
        return S_FALSE;
    address = AgentSettings::instance().serviceBaseAddress();
    return S_OK;
}

int PollingClient::UploadStart(const QString& folderUuid, int& uploadId)
{
    if (!admitted())
        return S_FALSE;
    // The table's handle travels over the bus as an int; UploadFile and UploadEnd convert it back,
    // so the caller must hand the same number to both.
    uploadId = int(m_services.uploads.openJob(folderUuid));
    return S_OK;
}

int PollingClient::UploadEnd(int uploadId)
{
    if (!admitted())
        return S_FALSE;
    // An earlier error text stays when the job starts.
    return m_services.uploads.endJob(UploadJobTable::Handle(uploadId), m_lastError) ? S_OK : S_FALSE;
}

int PollingClient::ServiceFolderURL(const QString& folderUuid, QString& address)
{
    if (!admitted())
        return S_FALSE;
    address = AgentSettings::instance().serviceFolderUrl(folderUuid, m_services.session.token());
    return S_OK;
}

int PollingClient::ResetMessage()
{
    if (!admitted())
        return S_FALSE;
    m_services.session.resetMessage();
    return S_OK;
}

// GrabFiles, GrabPhotos, GrabScreenCapture, GrabVideos, GrabVoice and GrabVideo all answer this
// way: S_FALSE either way, with notAvailable's text set only for an admitted caller.
int PollingClient::GrabFiles() { return admitted() ? notAvailable() : S_FALSE; }

int PollingClient::GrabPhotos() { return admitted() ? notAvailable() : S_FALSE; }

int PollingClient::GrabFile(const QString& url, const QString& sourceUrl, const QString& documentName)
{
    if (!admitted())
        return S_FALSE;
    // Always S_OK: the outcome of grabFile is not looked at here.
    m_services.grabs.grabFile(url, sourceUrl, documentName);
    return S_OK;
}

int PollingClient::GrabNote()
{
    if (!admitted())
        return S_FALSE;
    // Of the grab calls, only this one turns a failure into its own error text.
    if (m_services.grabs.grabNote())
        return S_OK;
    m_lastError = QStringLiteral("The note could not be written to the cache folder.");
    return S_FALSE;
}

int PollingClient::GrabWebAddress(const QString& url, const QString& documentName, int isLink)
{
    if (!admitted())
        return S_FALSE;
    m_services.grabs.grabWebAddress(url, documentName, isTrue(isLink));
    return S_OK;
}

int PollingClient::GotoFolder(const QString& folderUuid, const QString& extraParams)
{
    if (!admitted())
        return S_FALSE;
    // extraParams is appended after an '&' exactly as given; for example, "view=list" adds
    // "&view=list" to the end of the folder address. An empty string leaves the address alone.
    QString address = AgentSettings::instance().serviceFolderUrl(folderUuid, m_services.session.token());
    if (!extraParams.isEmpty())
        address += u'&' + extraParams;
    m_services.openPage(address);
    return S_OK;
}

int PollingClient::GrabStart(int& grabId)
{
    if (!admitted())
        return S_FALSE;
    // The returned id names the batch for GrabURL, GrabEnd and GrabCancel.
    grabId = m_services.grabs.start();
    return S_OK;
}

int PollingClient::GrabEnd(int grabId)
{
    if (!admitted())
        return S_FALSE;
    // Signed out, the job is dropped for the sign-in dialog, and the caller still hears success.
    return m_services.grabs.end(grabId) ? S_OK : S_FALSE;
}

int PollingClient::GrabURL(int grabId, const QString& url, const QString& name, const QString& description,
    const QString& sourceUrl, int isLink)
{
    if (!admitted())
        return S_FALSE;
    // Adds to the batch named by grabId; S_FALSE when addUrl refuses the item, with no error text
    // set here.
    return m_services.grabs.addUrl(grabId, url, name, description, sourceUrl, isTrue(isLink)) ? S_OK : S_FALSE;
}

int PollingClient::GrabCancel(int grabId)
{
    if (!admitted())
        return S_FALSE;
    // Id 0 is accepted without asking the grab list, so a caller still holding 0 can cancel
    // without an error.
    return grabId == 0 || m_services.grabs.cancel(grabId) ? S_OK : S_FALSE;
}

int PollingClient::GrabHTMLMorsel(
    const QString& url, const QString& sourceUrl, const QString& documentName, int width, int height)
{
    if (!admitted())
        return S_FALSE;
    m_services.grabs.grabHtmlMorsel(url, sourceUrl, documentName, width, height);
    return S_OK;
}

int PollingClient::CachePath(QString& path)
{
    if (!admitted())
        return S_FALSE;
    path = AgentSettings::instance().cacheFolder();
    return S_OK;
}

int PollingClient::GrabScreenCapture(const QString&) { return admitted() ? notAvailable() : S_FALSE; }

int PollingClient::GrabVideos() { return admitted() ? notAvailable() : S_FALSE; }

int PollingClient::PopularTags(QString& tags)
{
    if (!admitted())
        return S_FALSE;
    tags = m_services.session.popularTags();
    return S_OK;
}

int PollingClient::TagsURL(const QString& tags, QString& address)
{
    if (!admitted())
        return S_FALSE;
    address = AgentSettings::instance().tagsUrl(tags, m_services.session.token());
    return S_OK;
}

int PollingClient::GrabVoice() { return admitted() ? notAvailable() : S_FALSE; }

int PollingClient::GrabVideo() { return admitted() ? notAvailable() : S_FALSE; }

int PollingClient::SocialKinURL(QString& address)
{
    if (!admitted())
        return S_FALSE;
    address = AgentSettings::instance().socialKinUrl(m_services.session.token());
    return S_OK;
}

int PollingClient::GetKin(QString& kinXml)
{
    if (!admitted())
        return S_FALSE;
    kinXml = m_services.session.profileXml();
    return S_OK;
}

// Only an admitted caller can release. The factory reacts to released by unregistering this object
// and deleting it later, not during this call.
void PollingClient::Release()
{
    if (admitted())
        Q_EMIT released(this);
}
