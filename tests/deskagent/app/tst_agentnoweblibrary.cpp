// The agent where its web library cannot be loaded (the test's environment names a missing one): a
// sign-in fails with the connection text and the reason, and automatic sign-in stays on.
#include "facilities/connectivity.h"
#include "facilities/noticesound.h"
#include "service/agentstrings.h"
#include "service/credentials.h"
#include "service/sessionstate.h"
#include "windows/agentmainwindow.h"
#include "windows/welcomepage.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class Online : public Connectivity {
public:
    bool isOnline() const override { return true; }
};

class Silent : public NoticeSound {
public:
    bool play(const QString&) override { return true; }
};

}

class TestAgentNoWebLibrary : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folders;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folders.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folders.filePath(u"config"_s)));
        qputenv("VISTREL_MACHINE_CONF", QFile::encodeName(m_folders.filePath(u"machine.conf"_s)));
        QVERIFY(!qEnvironmentVariable("VISTREL_CURL_LIBRARY").isEmpty());
    }

    void failedSignInSaysWhyAndTriesAgain()
    {
        Credentials stored;
        stored.setEmail(u"ann@example.org"_s);
        stored.setPassword(u"s3cret"_s);
        stored.setAutoLogin(true);
        stored.save(); // the address and the flag are written even where no keyring holds the password

        SessionState session;
        Credentials credentials;
        AgentMainWindow window(session, credentials, HeartbeatTiming { 10, 20 },
            AgentDesktop { std::make_shared<Online>(), nullptr, std::make_shared<Silent>() });
        QSignalSpy newData(&window, &AgentMainWindow::newData);
        window.initialise(false);
        QVERIFY(credentials.autoLogin());

        QTRY_VERIFY_WITH_TIMEOUT(window.welcomePage() && !window.isSigningIn(), 15000);
        QVERIFY(!session.isSignedIn());
        auto* error = qobject_cast<QLineEdit*>(window.welcomePage()->control(WelcomePage::ErrorText));
        QVERIFY(error);
        QVERIFY2(error->text().startsWith(AgentStrings::text(AgentStrings::ConnectFailed)), qPrintable(error->text()));
        QVERIFY2(error->text().contains(qEnvironmentVariable("VISTREL_CURL_LIBRARY")), qPrintable(error->text()));
        QVERIFY(credentials.autoLoginArmed());
        QVERIFY(!window.signInDialog());

        // Later heartbeats sign in again by themselves.
        const qsizetype earlier = newData.size();
        QTRY_VERIFY_WITH_TIMEOUT(newData.size() >= earlier + 2, 15000);
    }
};

QTEST_MAIN(TestAgentNoWebLibrary)
#include "tst_agentnoweblibrary.moc"
