// The toolbar button's popup in a real Chromium, its page opened directly, against the agent's own
// objects in this process (signed in to a local service) through webstrip-host: the band signed out
// and in, the folders menu of the test account, a tag search, the labels choice, a notice on the
// message button and the badge, and signing out. Screenshots of the popup in light and dark.
#include "core/extensioninstalls.h"
#include "core/memberlist.h"
#include "inprocessagent.h"
#include "testfiles.h"
#include "windows/signindialog.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>

using namespace Qt::StringLiterals;
using namespace InProcess;

namespace {

constexpr int browserTimeoutMs = 90000;
const QString ann = u"ann@example.org"_s;
const QString bob = u"bob@example.org"_s;
const QString password = u"pass word"_s;
const QString notice = u"Your shared folder has three new photos"_s;

QString sourceFolder() { return QStringLiteral(VISTREL_SOURCE_DIR); }

QString artifacts()
{
    const QString folder = qEnvironmentVariable("VISTREL_BIN_DIR") + u"/../test-artifacts"_s;
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

// One button of the band as the popup shows it.
QJsonObject button(const QJsonArray& band, int command)
{
    for (const QJsonValue& entry : band) {
        if (entry.toObject().value(u"command"_s).toInt() == command)
            return entry.toObject();
    }
    return {};
}

// "label" when shown and enabled, "label (off)" when disabled, "-" when hidden.
QString look(const QJsonArray& band, int command)
{
    const QJsonObject shown = button(band, command);
    if (!shown.value(u"visible"_s).toBool())
        return u"-"_s;
    return shown.value(u"label"_s).toString() + (shown.value(u"enabled"_s).toBool() ? QString() : u" (off)"_s);
}

// A menu's entries as text: "Heading: a, b" per group, the items alone otherwise.
QStringList menuText(const QJsonObject& menu)
{
    QStringList text;
    for (const QJsonValue& value : menu.value(u"entries"_s).toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.contains(u"heading"_s)) {
            QStringList items;
            for (const QJsonValue& item : entry.value(u"items"_s).toArray())
                items << item.toString();
            text << entry.value(u"heading"_s).toString() + u": "_s + items.join(u", "_s);
        } else {
            text << entry.value(u"item"_s).toString();
        }
    }
    return text;
}

} // namespace

class TestBrowserToolbar : public QObject {
    Q_OBJECT

    LocalServiceProcess m_service;
    QTemporaryDir m_folders;
    QTemporaryDir m_profile;
    Agent m_agent;
    QProcess m_node;
    QString m_holidayUuid;

    // One command to a browser's driver; its answer, while this thread serves the agent.
    static QJsonObject send(QProcess& node, const QJsonObject& command)
    {
        node.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        if (!QTest::qWaitFor(
                [&node] { return node.canReadLine() || node.state() != QProcess::Running; }, browserTimeoutMs))
            return { { u"ok"_s, false }, { u"error"_s, u"the driver did not answer"_s } };
        const QJsonObject answer = QJsonDocument::fromJson(node.readLine()).object();
        if (!answer.value(u"ok"_s).toBool())
            qWarning().noquote() << command << answer << node.readAllStandardError();
        return answer;
    }

    QJsonObject send(const QJsonObject& command) { return send(m_node, command); }

    static void quit(QProcess& node)
    {
        if (node.state() == QProcess::NotRunning)
            return;
        node.write("{\"do\":\"quit\"}\n");
        if (!QTest::qWaitFor([&node] { return node.state() == QProcess::NotRunning; }, browserTimeoutMs))
            node.kill();
        node.waitForFinished();
    }

    static bool startDriver(QProcess& node, const QString& script, const QJsonObject& job)
    {
        node.setWorkingDirectory(sourceFolder() + u"/tests/webstrip/browser"_s);
        node.start(u"node"_s, { script, QString::fromUtf8(QJsonDocument(job).toJson(QJsonDocument::Compact)) });
        return node.waitForStarted();
    }

    bool done(const QJsonObject& command) { return send(command).value(u"ok"_s).toBool(); }

    QJsonArray band() { return send({ { u"do"_s, u"band"_s } }).value(u"band"_s).toArray(); }

    bool click(const QString& selector) { return done({ { u"do"_s, u"click"_s }, { u"selector"_s, selector } }); }

    bool waitFor(const QString& js) { return done({ { u"do"_s, u"waitFor"_s }, { u"js"_s, js } }); }

    // The number of tabs once one shows `address`; 0 when none does.
    int tabShowing(const QString& address)
    {
        const QJsonObject answer = send({ { u"do"_s, u"waitTab"_s }, { u"url"_s, address } });
        return answer.value(u"ok"_s).toBool() ? answer.value(u"tabs"_s).toInt() : 0;
    }

    bool screenshots(const QString& name)
    {
        for (const QString scheme : { u"light"_s, u"dark"_s }) {
            const QString path = artifacts() + u"/webstrip-popup-"_s + name + u"-"_s + scheme + u".png"_s;
            if (!done({ { u"do"_s, u"screenshot"_s }, { u"path"_s, path }, { u"scheme"_s, scheme } }))
                return false;
        }
        return true;
    }

    // A folder of bob's that ann is invited to, made as bob would.
    bool inviteAnn()
    {
        if (!m_service.addUser(bob, password))
            return false;
        // Bob's own session: the token his sign-in gets.
        QString token;
        ServiceClient client(
            ConnectionSettings::fromAgentSettings(AgentSettings::instance()), [&token] { return token; });
        FolderRecord folder;
        folder.name = u"Bob's trip"_s;
        MemberList members;
        members.items << MemberRecord { {}, ann, false };
        int count = 0;
        if (!client.login(bob, password, {}, {}))
            return false;
        token = client.token();
        const bool invited = client.createNewFolder(folder) && client.setMembers(folder.uuid, members, count);
        if (!invited)
            qWarning() << "bob's folder:" << client.lastError();
        return invited;
    }

    bool shareWithCarol(const QString& folderUuid)
    {
        auto shared = fromClient<bool>([folderUuid](AgentConnection& agent) {
            MemberList members;
            members.items << MemberRecord { {}, u"carol@example.org"_s, false };
            return agent.setMembers(folderUuid, members.toText());
        });
        return answerOf(shared);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QFileInfo::exists(u"/usr/bin/chromium"_s)
            || !QFileInfo::exists(sourceFolder() + u"/tests/webstrip/browser/node_modules/playwright-core"_s))
            QSKIP("Chromium or playwright-core is not installed (scripts/install-deps.sh)");
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        const QString failure = m_agent.start(m_service, m_folders, ann, password);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The test account: a private folder, a shared one, one it is invited to, and popular tags.
        m_holidayUuid = m_agent.createFolder(u"Holiday"_s);
        const QString team = m_agent.createFolder(u"Team"_s);
        QVERIFY(!m_holidayUuid.isEmpty() && !team.isEmpty());
        QVERIFY(shareWithCarol(team));
        QVERIFY(inviteAnn());
        QVERIFY(m_service.runAdmin({ u"--set-tags"_s, ann, u"beach, Alps,beach ,"_s }));
        QVERIFY(m_agent.signIn());

        QJsonObject manifest { { u"name"_s, u"norvane.vistrel.webstrip"_s },
            { u"description"_s, u"Vistrel web grabbing"_s },
            { u"path"_s, qEnvironmentVariable("VISTREL_BIN_DIR") + u"/webstrip-host"_s }, { u"type"_s, u"stdio"_s },
            { u"allowed_origins"_s, QJsonArray { u"chrome-extension://gohalfmanhdbljjfmjjgclcdhomljkdc/"_s } } };
        QVERIFY(QDir(m_profile.path()).mkpath(u"NativeMessagingHosts"_s));
        QVERIFY(writeFile(m_profile.filePath(u"NativeMessagingHosts/norvane.vistrel.webstrip.json"_s),
            QJsonDocument(manifest).toJson()));

        // Firefox reads host manifests only from the user's own folder (the test session's home).
        manifest.remove(u"allowed_origins"_s);
        manifest.insert(u"allowed_extensions"_s, QJsonArray { u"webstrip@vistrel.norvane"_s });
        const QString firefoxHosts = QDir::homePath() + u"/.mozilla/native-messaging-hosts"_s;
        QVERIFY(QDir().mkpath(firefoxHosts));
        QVERIFY(writeFile(firefoxHosts + u"/norvane.vistrel.webstrip.json"_s, QJsonDocument(manifest).toJson()));

        QVERIFY(startDriver(m_node, u"chromiumtoolbar.mjs"_s,
            { { u"chromium"_s, u"/usr/bin/chromium"_s }, { u"extension"_s, sourceFolder() + u"/webstrip/extension"_s },
                { u"profile"_s, m_profile.path() } }));
    }

    void cleanupTestCase() { quit(m_node); }

    // Signed out, only what needs no account is offered; "Sign in" reaches the agent, which asks for
    // the account; once signed in, the open popup follows by itself.
    void signedOutThenIn()
    {
        m_agent.session.signOutClear();
        QVERIFY(done({ { u"do"_s, u"goto"_s }, { u"url"_s, m_service.baseAddress() } }));
        QVERIFY(done({ { u"do"_s, u"popup"_s } }));
        QVERIFY(waitFor(u"document.body.dataset.signedIn === 'false'"_s));
        QJsonArray shown = band();
        const QStringList signedOut { look(shown, 32769), look(shown, 32768), look(shown, 32792), look(shown, 32808),
            look(shown, 32813), look(shown, 32814), look(shown, 32771), look(shown, 32789), look(shown, 32770) };
        QCOMPARE(signedOut,
            (QStringList { u" (off)"_s, u" (off)"_s, u" (off)"_s, u" (off)"_s, u" (off)"_s, u"Social Kin"_s,
                u"Sign in"_s, u"-"_s, u"-"_s }));
        QVERIFY(screenshots(u"signed-out"_s));
        // The extension told the host which version runs in this browser family.
        QTRY_COMPARE_WITH_TIMEOUT(
            ExtensionInstalls::version(ExtensionInstalls::Family::Chromium), u"1.0.0"_s, windowTimeoutMs);

        QVERIFY(click(u"[data-command='32771'] .main"_s));
        SignInDialog* dialog = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (auto* found = qobject_cast<SignInDialog*>(widget); found && found->isVisible())
                        dialog = found;
                }
                return dialog != nullptr;
            },
            windowTimeoutMs));
        dialog->reject();
        QVERIFY(m_agent.signIn());
        m_agent.announceNewData();
        QVERIFY(waitFor(u"document.body.dataset.signedIn === 'true'"_s));
        shown = band();
        const QStringList signedIn { look(shown, 32769), look(shown, 32768), look(shown, 32792), look(shown, 32808),
            look(shown, 32813), look(shown, 32814), look(shown, 32771), look(shown, 32789) };
        QCOMPARE(signedIn,
            (QStringList { u"My Vistrel"_s, u"Upload"_s, u"Capture"_s, u"Web"_s, u"Media"_s, u"Social Kin"_s, u"-"_s,
                u"Sign out"_s }));
        QVERIFY(screenshots(u"signed-in"_s));
    }

    // The folders menu lists the account's folders under their headings, read from the agent.
    void foldersMenuOpensAFolder()
    {
        QVERIFY(click(u"[data-command='32769'] .arrow"_s));
        QVERIFY(waitFor(u"!document.getElementById('menu').hidden"_s));
        const QJsonObject menu = send({ { u"do"_s, u"menu"_s } }).value(u"menu"_s).toObject();
        QCOMPARE(menu.value(u"number"_s).toInt(), 208);
        QCOMPARE(menuText(menu),
            (QStringList { u"My Popular Tags: Alps, beach"_s, u"Private Folders: Holiday"_s, u"Shared Folders: Team"_s,
                u"Folders I was invited to: Bob's trip"_s, u"My Vistrel"_s }));
        QVERIFY(screenshots(u"folders-menu"_s));
        QVERIFY(click(u"#menu [role=menuitem]:text-is('Holiday')"_s));
        // In the page's own tab: no tab was added.
        QCOMPARE(tabShowing(AgentSettings::instance().serviceFolderUrl(m_holidayUuid, m_agent.session.token())), 2);
    }

    void tagSearchOpensTheTagsPage()
    {
        QVERIFY(done({ { u"do"_s, u"fill"_s }, { u"selector"_s, u"#search"_s }, { u"text"_s, u"beach"_s } }));
        QVERIFY(done({ { u"do"_s, u"press"_s }, { u"key"_s, u"Enter"_s } }));
        QCOMPARE(tabShowing(AgentSettings::instance().tagsUrl(u"beach"_s, m_agent.session.token())), 2);
    }

    // The band without a mouse: Tab and the arrow keys move along it, Down opens a button's menu with
    // its first item focused, Escape closes it and goes back to the button.
    void keyboardOpensAndClosesMenus()
    {
        QVERIFY(click(u"#search"_s));
        for (const QString key : { u"Tab"_s, u"ArrowRight"_s, u"ArrowDown"_s })
            QVERIFY(done({ { u"do"_s, u"press"_s }, { u"key"_s, key } }));
        QVERIFY(waitFor(u"document.getElementById('menu').dataset.number === '208' "
                        "&& document.activeElement.textContent === 'Alps'"_s));
        QVERIFY(done({ { u"do"_s, u"press"_s }, { u"key"_s, u"ArrowDown"_s } }));
        QVERIFY(waitFor(u"document.activeElement.textContent === 'beach'"_s));
        QVERIFY(done({ { u"do"_s, u"press"_s }, { u"key"_s, u"Escape"_s } }));
        QVERIFY(waitFor(u"document.getElementById('menu').hidden "
                        "&& document.activeElement.closest(\"[data-command='32769']\") !== null"_s));
    }

    // "Show Toolbar Buttons Text Labels" turns the labels of four buttons off, and is kept.
    void labelsCanBeTurnedOff()
    {
        QVERIFY(click(u"[data-command='32794']"_s));
        QVERIFY(waitFor(u"document.getElementById('menu').dataset.number === '218'"_s));
        const QJsonObject menu = send({ { u"do"_s, u"menu"_s } }).value(u"menu"_s).toObject();
        QCOMPARE(menuText(menu),
            (QStringList {
                u"Getting Started"_s, u"My Vistrel"_s, u"Show Toolbar Buttons Text Labels"_s, u"Sign out"_s }));
        QVERIFY(click(u"#menu [role=menuitemcheckbox]"_s));
        QVERIFY(waitFor(u"document.body.dataset.labels === 'false'"_s));
        const QJsonArray shown = band();
        QCOMPARE((QStringList { look(shown, 32769), look(shown, 32768), look(shown, 32792), look(shown, 32808),
                     look(shown, 32813), look(shown, 32814), look(shown, 32789) }),
            (QStringList {
                u"My Vistrel"_s, QString(), QString(), QString(), QString(), u"Social Kin"_s, u"Sign out"_s }));
        QCOMPARE(SettingsStore::readSettingNumber(SettingsStore::rootKey(), u"ToolbarDisplayMode"_s, 0), 1u);
        QVERIFY(screenshots(u"labels-off"_s));
    }

    // A notice of the service reaches the button's badge and the message button after the agent's
    // refresh; clicking it opens its address and clears it.
    void noticeShowsAndClears()
    {
        const QString address = m_service.baseAddress() + u"notices/3"_s;
        QVERIFY(m_service.runAdmin({ u"--set-notice"_s, ann, notice, address }));
        QVERIFY(m_agent.signIn());
        QCOMPARE(m_agent.session.messageText(), notice);
        m_agent.announceNewData();
        QVERIFY(done({ { u"do"_s, u"waitBadge"_s }, { u"text"_s, u"!"_s } }));
        QVERIFY(waitFor(u"!document.querySelector(\"[data-command='32770']\").hidden"_s));
        const QJsonObject message = button(band(), 32770);
        QCOMPARE(message.value(u"label"_s).toString(), notice.left(25) + u"..."_s);
        QCOMPARE(message.value(u"title"_s).toString(), notice);
        QVERIFY(screenshots(u"message"_s));
        // The agent's address for the notice (with the session's token).
        const QString opened = m_agent.session.messageAddress();
        QVERIFY(opened.startsWith(address));
        QVERIFY(click(u"[data-command='32770']"_s));
        QCOMPARE(tabShowing(opened), 2);
        QVERIFY(m_agent.session.messageText().isEmpty());
        QVERIFY(waitFor(u"document.querySelector(\"[data-command='32770']\").hidden"_s));
        QVERIFY(done({ { u"do"_s, u"waitBadge"_s }, { u"text"_s, QString() } }));
    }

    // "Sign out" opens the service's sign-out page, then the agent signs out and the popup follows.
    void signOut()
    {
        QVERIFY(click(u"[data-command='32789']"_s));
        QCOMPARE(tabShowing(m_service.baseAddress() + u"SignInAction.qz?action=signout"_s), 2);
        QVERIFY(QTest::qWaitFor([this] { return !m_agent.session.isSignedIn(); }, windowTimeoutMs));
        QVERIFY(waitFor(u"document.body.dataset.signedIn === 'false'"_s));
        QCOMPARE(look(band(), 32771), u"Sign in"_s);
    }

    // Firefox's popup cannot be driven here: its background asks the host for the state, and follows
    // the agent's news to the badge.
    void firefoxFollowsTheAgent()
    {
        if (!QFileInfo::exists(u"/usr/bin/firefox-esr"_s))
            QSKIP("Firefox ESR is not installed");
        QProcess firefox;
        const auto end = qScopeGuard([&firefox] { quit(firefox); });
        QVERIFY(startDriver(firefox, u"firefoxtoolbar.mjs"_s,
            { { u"firefox"_s, u"/usr/bin/firefox-esr"_s },
                { u"extension"_s, sourceFolder() + u"/webstrip/extension"_s } }));
        const QJsonObject state = send(firefox, { { u"do"_s, u"refresh"_s } }).value(u"state"_s).toObject();
        QCOMPARE(state.value(u"signedIn"_s), QJsonValue(false));
        QCOMPARE(button(state.value(u"buttons"_s).toArray(), 32768).value(u"enabled"_s), QJsonValue(false));

        QVERIFY(m_service.runAdmin({ u"--set-notice"_s, ann, u"Firefox notice"_s, m_service.baseAddress() }));
        QVERIFY(m_agent.signIn());
        m_agent.announceNewData();
        QVERIFY(send(firefox, { { u"do"_s, u"waitBadge"_s }, { u"text"_s, u"!"_s } }).value(u"ok"_s).toBool());
        QTRY_COMPARE_WITH_TIMEOUT(
            ExtensionInstalls::version(ExtensionInstalls::Family::Firefox), u"1.0.0"_s, windowTimeoutMs);
    }
};

QTEST_MAIN(TestBrowserToolbar)
#include "tst_browsertoolbar.moc"
