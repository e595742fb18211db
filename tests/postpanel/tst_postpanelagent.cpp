// The upload list control against the real agent the bus starts and the real local service: the
// folder list and its sharing texts, a new shared folder, editing members, and uploads that arrive
// byte for byte, or, when an item of the set has no name, not at all.
#include "agenttestenvironment.h"
#include "controlhosttest.h"
#include "core/folderrecord.h"
#include "core/memberlist.h"
#include "core/settingsstore.h"
#include "dbus/agentconnection.h"
#include "findcontrol.h"
#include "folderdialog.h"
#include "folderlistview.h"
#include "localserviceprocess.h"
#include "postpanelids.h"
#include "postpaneltesthost.h"
#include "screenshot.h"
#include "shareui.h"
#include "ui/linklabel.h"

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace PostPanelTestHost;
namespace Folder = PostPanelIds::Folder;

namespace {

// Waits used below: startTimeoutMs bounds the agent's login, its quitting and folder rows
// updating; programTimeoutMs bounds each run of the agent program; uploadTimeoutMs bounds waiting
// for uploaded files to show up at the service.
constexpr int startTimeoutMs = 20000;
constexpr int programTimeoutMs = 120000;
constexpr int uploadTimeoutMs = 60000;
// The one account added to the local service; its password contains a space and reaches the agent
// program on standard input, ended by a newline.
const QString ann = u"ann@example.org"_s;
const QString password = u"pass word"_s;

QDBusConnection bus() { return QDBusConnection::sessionBus(); }

// The agent counts as running while its service name is registered on the session bus;
// initTestCase requires it absent and cleanupTestCase waits until it is gone.
bool agentRuns() { return bus().interface()->isServiceRegistered(u"deskagent.PollingClient"_s); }

// Returns the sharing text of the first row whose folder column equals name exactly; an empty
// string means no such row yet, so QTRY_COMPARE callers keep polling until the row appears.
QString sharingShown(const ShareUI& panel, const QString& name)
{
    auto* list = control<FolderListView>(panel, PostPanelIds::Control::FolderList);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (list->topLevelItem(row)->text(FolderListView::FolderColumn) == name)
            return list->topLevelItem(row)->text(FolderListView::SharedWithColumn);
    }
    return {};
}

}

// One local service and one agent serve every case, so the cases depend on their order:
// membersEditedAndReadBack edits the folder that newSharedFolderWithTwoMembers created.
class PostPanelAgentTest : public QObject {
    Q_OBJECT

    LocalServiceProcess m_service;
    // Holds the files written for upload, the agent's own settings and the classes file that
    // enters the item control.
    QTemporaryDir m_folders;
    // Captured at construction so cleanupTestCase can give the bus back the activation environment
    // it had before the test.
    const QProcessEnvironment m_sessionEnvironment = QProcessEnvironment::systemEnvironment();
    // Filled by useOwnSettings; used both for running the agent program directly and as the bus's
    // activation environment.
    QProcessEnvironment m_environment;
    // Talks to the agent directly, outside the control under test, to make folders, read members
    // and check the login.
    AgentConnection m_agent;

    // Runs deskagent from VISTREL_BIN_DIR with the test's environment, feeding input to its
    // standard input, and returns what runProgram reports; the registration steps expect 0.
    int runAgent(const QStringList& arguments, const QByteArray& input = {})
    {
        return AgentTestEnvironment::runProgram(qEnvironmentVariable("VISTREL_BIN_DIR") + u"/deskagent"_s, arguments,
            m_environment, programTimeoutMs, input);
    }

    // Creates a folder through the agent and returns the uuid parsed from the record the agent
    // sends back; empty when the call or the parse fails. An empty webName gives a row shown as
    // Private, a web name one shown as Entire World.
    QString createFolder(const QString& name, const QString& webName = {})
    {
        FolderRecord folder;
        folder.name = name;
        folder.webAddress = webName;
        QString created;
        if (!m_agent.createServiceFolder(folder.toText(), created))
            return {};
        FolderRecord record;
        return record.fromText(created) ? record.uuid : QString();
    }

    // Gets the folder's page address from the agent, takes its token query value and asks the
    // local service for the folder's files with it; an empty map when no address comes back.
    QMap<QString, QByteArray> folderFiles(const QString& uuid)
    {
        QString page;
        if (!m_agent.serviceFolderUrl(uuid, page))
            return {};
        return m_service.folderFiles(uuid, QUrlQuery(QUrl(page)).queryItemValue(u"token"_s));
    }

    // Returns the full path of the written file, or an empty string when opening fails or fewer
    // bytes were written than given.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_folders.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return file.fileName();
    }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void foldersLoadWithSharingTexts();
    void newSharedFolderWithTwoMembers();
    void membersEditedAndReadBack();
    void threeItemsArriveByteForByte();
    void setWithAnUnnamedItemSendsNothing();
};

void PostPanelAgentTest::initTestCase()
{
    // Skips the whole test, with the reason, when the bus cannot start the agent.
    if (const QString why = AgentTestEnvironment::activationUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    // An agent already running would use settings other than the test's own.
    QVERIFY2(!agentRuns(), "another agent runs on this bus");
    QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
    QVERIFY(m_service.addUser(ann, password));
    // Panels made in the cases can take items only once the item control is entered in the classes
    // file.
    QVERIFY(registerItemControl(m_folders));
    m_environment = AgentTestEnvironment::useOwnSettings(m_folders);
    QVERIFY(AgentTestEnvironment::pointAt(m_service));
    QVERIFY(SettingsStore::writeSettingNumber(SettingsStore::rootKey(), u"Upload_AutoClose"_s, 1));
    // Credentials are stored, and the activation environment set, before /RegServer, so the agent
    // the bus starts reads the test's settings and can log in as ann.
    QCOMPARE(runAgent({ u"--store-credentials"_s, ann }, password.toUtf8() + '\n'), 0);
    QVERIFY(AgentTestEnvironment::setActivationEnvironment(bus(), m_environment));
    QCOMPARE(runAgent({ u"/RegServer"_s }), 0);
    // The login completes after registration returns, so it is polled for.
    QTRY_VERIFY_WITH_TIMEOUT(m_agent.isLoggedIn(), startTimeoutMs);
}

void PostPanelAgentTest::cleanupTestCase()
{
    m_agent.release();
    if (agentRuns()) {
        // Broadcasts the close signal on the gateway interface, then waits for the agent's name to
        // leave the bus.
        bus().send(QDBusMessage::createSignal(u"/"_s, u"deskagent.Gateway"_s, u"QZ_CloseGateway"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!agentRuns(), startTimeoutMs);
    }
    // Unregistering and restoring the activation environment run even when the agent had already
    // stopped.
    runAgent({ u"/UnregServer"_s });
    AgentTestEnvironment::setActivationEnvironment(bus(), m_sessionEnvironment);
}

void PostPanelAgentTest::foldersLoadWithSharingTexts()
{
    const QString privateFolder = createFolder(u"Alpha"_s);
    const QString worldFolder = createFolder(u"Beta"_s, u"beta-web"_s);
    QVERIFY(!privateFolder.isEmpty() && !worldFolder.isEmpty());

    // The rows are compared right after construction, with no wait, so the panel has its folder
    // list once built.
    ShareUI panel;
    panel.resize(640, 560);
    QCOMPARE(sharingShown(panel, u"Alpha"_s), u"Private"_s);
    QCOMPARE(sharingShown(panel, u"Beta"_s), u"Entire World"_s);
    // The first control of the process shows the notify box checked.
    QVERIFY(control<QCheckBox>(panel, PostPanelIds::Control::NotifyBox)->isChecked());
    saveScreenshot(panel, u"postpanel-folders"_s);

    // Selected by an identifier in another case; an unknown one changes nothing.
    panel.setSelectedFolderUUID(worldFolder.toUpper());
    // Reported in the case createFolder returned, not in the upper case that was passed.
    QCOMPARE(panel.SelectedFolderUUID(), worldFolder);
    panel.setSelectedFolderUUID(u"no-such-folder"_s);
    QCOMPARE(panel.SelectedFolderUUID(), worldFolder);

    // A recording may introduce a shared folder of the user's own, and no private one.
    const QString recording = writeFile(u"voice.vistrel_recording.mp3"_s, "ID3");
    QVERIFY(panel.AddItem(recording, u"Voice"_s, recording, {}, {}, ShareItemType::File, 0, 0));
    auto* introduction = control<QCheckBox>(panel, PostPanelIds::Control::IntroductionBox);
    QVERIFY(introduction->isEnabled());
    panel.setSelectedFolderUUID(privateFolder);
    QVERIFY(!introduction->isEnabled());
    // No members: nobody to notify.
    QVERIFY(!control<QCheckBox>(panel, PostPanelIds::Control::NotifyBox)->isEnabled());
}

void PostPanelAgentTest::newSharedFolderWithTwoMembers()
{
    ShareUI panel;
    auto* newFolder = control<QPushButton>(panel, PostPanelIds::Control::NewFolderButton);
    QVERIFY(whenModalShows(
        [](QWidget* dialog) {
            control<QLineEdit>(dialog, Folder::NameBox)->setText(u"Team Trip: 2007"_s);
            // The web name follows the name: spaces become hyphens and the colon is dropped, so
            // "Team Trip: 2007" gives "Team-Trip-2007".
            QCOMPARE(control<QLineEdit>(dialog, Folder::WebNameBox)->text(), u"Team-Trip-2007"_s);
            control<QRadioButton>(dialog, Folder::FriendsRadio)->click();
            auto* addresses = control<QPlainTextEdit>(dialog, Folder::AddressBox);
            QVERIFY(addresses->isEnabled());
            // Two addresses, one per line; the row then reads Group (2).
            addresses->setPlainText(u"bo@example.org\ncy@example.org\n"_s);
            saveScreenshot(*dialog, u"postpanel-newfolder"_s);
            control<QPushButton>(dialog, PostPanelIds::OkButton)->click();
        },
        [&] { newFolder->click(); }));
    // The folder and then its members are made while the panel keeps answering.
    QTRY_COMPARE_WITH_TIMEOUT(sharingShown(panel, u"Team Trip: 2007"_s), u"Group (2)"_s, startTimeoutMs);
    QVERIFY(!panel.SelectedFolderUUID().isEmpty());
    QCOMPARE(control<LinkLabel>(panel, PostPanelIds::Control::MembersLink)->text(), u"2 member(s)"_s);
}

void PostPanelAgentTest::membersEditedAndReadBack()
{
    ShareUI panel;
    qsizetype index = -1;
    // Takes the last folder with that name; it exists only because newSharedFolderWithTwoMembers
    // ran first.
    for (qsizetype i = 0; i < panel.folders().size(); ++i) {
        if (panel.folders()[i].name == u"Team Trip: 2007"_s)
            index = i;
    }
    QVERIFY(index >= 0);
    const QString uuid = panel.folders()[index].uuid;
    panel.setSelectedFolderUUID(uuid);
    auto* membersLink = control<LinkLabel>(panel, PostPanelIds::Control::MembersLink);
    QVERIFY(membersLink->isEnabled());
    QStringList listed;
    QVERIFY(whenModalShows(
        [&](QWidget* dialog) {
            auto* addresses = control<QPlainTextEdit>(dialog, Folder::AddressBox);
            // The addresses the dialog shows are kept before being replaced, for the check after
            // it closes.
            listed = addresses->toPlainText().split(u'\n', Qt::SkipEmptyParts);
            QVERIFY(!control<QLineEdit>(dialog, Folder::NameBox)->isEnabled());
            QVERIFY(!control<QRadioButton>(dialog, Folder::WorldRadio)->isVisible());
            saveScreenshot(*dialog, u"postpanel-members"_s);
            // bo alone on a line, cy and dee on one line separated by a comma; the row reaching
            // Group (3) shows both separators are taken.
            addresses->setPlainText(u"bo@example.org\ncy@example.org, dee@example.org\n"_s);
            control<QPushButton>(dialog, PostPanelIds::OkButton)->click();
        },
        [&] { QTest::mouseClick(membersLink, Qt::LeftButton); }));
    // The order the dialog lists addresses in is not fixed, so both sides are sorted before
    // comparing.
    std::sort(listed.begin(), listed.end());
    QCOMPARE(listed, QStringList({ u"bo@example.org"_s, u"cy@example.org"_s }));
    // The members are set while the panel keeps answering; the folder's row shows them once set.
    QTRY_COMPARE_WITH_TIMEOUT(sharingShown(panel, u"Team Trip: 2007"_s), u"Group (3)"_s, startTimeoutMs);

    QString text;
    QVERIFY(m_agent.getMembers(uuid, text));
    MemberList members;
    QVERIFY(members.fromText(text));
    QStringList addresses;
    // The owner is skipped, leaving only the three addresses entered.
    for (const MemberRecord& member : members.items) {
        if (!member.owner)
            addresses.append(member.email);
    }
    std::sort(addresses.begin(), addresses.end());
    QCOMPARE(addresses, QStringList({ u"bo@example.org"_s, u"cy@example.org"_s, u"dee@example.org"_s }));
    QCOMPARE(sharingShown(panel, u"Team Trip: 2007"_s), u"Group (3)"_s);
}

void PostPanelAgentTest::threeItemsArriveByteForByte()
{
    const QString uuid = createFolder(u"Arrivals"_s);
    QVERIFY(!uuid.isEmpty());
    QByteArray binary;
    // 300000 bytes of i * 7 mod 256; since 7 is odd every byte value from 0 to 255 occurs.
    for (int i = 0; i < 300000; ++i)
        binary.append(char(i * 7 % 256));
    // The third content is given with length 10 so its embedded NUL byte and the text after it are
    // kept.
    const QList<QByteArray> contents { "first file\n", binary, QByteArray("third\0file", 10) };
    ShareUI panel;
    panel.setSelectedFolderUUID(uuid);
    QCOMPARE(panel.SelectedFolderUUID(), uuid);
    for (int i = 0; i < contents.size(); ++i) {
        const QString path = writeFile(u"arrival%1.bin"_s.arg(i), contents[i]);
        QVERIFY(!path.isEmpty());
        QVERIFY(panel.AddItem(path, u"Arrival %1"_s.arg(i), path, {}, {}, ShareItemType::File, 0, 0));
    }
    // Files arrive after this returns, so the service is polled for them.
    QVERIFY(panel.UploadCurrentFile());
    QTRY_COMPARE_WITH_TIMEOUT(folderFiles(uuid).size(), 3, uploadTimeoutMs);
    QList<QByteArray> stored = folderFiles(uuid).values();
    QList<QByteArray> sent = contents;
    // Only contents are compared; both lists are sorted since the map orders by file name, not by
    // sending order.
    std::sort(stored.begin(), stored.end());
    std::sort(sent.begin(), sent.end());
    QCOMPARE(stored, sent);
}

void PostPanelAgentTest::setWithAnUnnamedItemSendsNothing()
{
    const QString uuid = createFolder(u"Partial"_s);
    QVERIFY(!uuid.isEmpty());
    ShareUI panel;
    panel.setSelectedFolderUUID(uuid);
    QCOMPARE(panel.SelectedFolderUUID(), uuid);
    // The middle item has an empty name.
    const QStringList names { u"One"_s, QString(), u"Three"_s };
    for (int i = 0; i < names.size(); ++i) {
        const QString path = writeFile(u"partial%1.txt"_s.arg(i), "partial " + QByteArray::number(i));
        QVERIFY(panel.AddItem(path, names[i], path, {}, {}, ShareItemType::File, 0, 0));
    }
    // Left empty until UploadCurrentFile returns, which is only after the message box shown inside
    // it is accepted.
    std::optional<bool> result;
    QVERIFY(whenModalShows(
        [](QWidget* box) { qobject_cast<QMessageBox*>(box)->accept(); }, [&] { result = panel.UploadCurrentFile(); }));
    QCOMPARE(result, std::optional(false));
    // The first item was handed over under a job, which is no longer open: ending it is refused.
    QVERIFY(panel.lastUploadId() != 0);
    QVERIFY(!m_agent.uploadEnd(panel.lastUploadId()));
    // Not even the named items reached the folder.
    QCOMPARE(folderFiles(uuid).size(), 0);
}

CONTROL_HOST_TEST_MAIN(PostPanelAgentTest)
#include "tst_postpanelagent.moc"
