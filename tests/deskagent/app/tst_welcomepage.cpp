/*
 * Qt Test cases that drive a WelcomePage over a SessionState and check which controls it shows,
 * enables and reports in each sign-in state. A session is put into a state by signIn, which plays
 * one login against a CannedPeer and hands the outcome to the session with applyRefresh. The tests
 * then either call refresh(false) or updateError() on the page, or build the page after signing
 * in. Control identifiers are grouped into signed-in-only, signed-out-only and always-shown lists
 * that several tests walk. Clicks are observed through a QSignalSpy on the page's command signal.
 */
#include "cannedpeer.h"
#include "screenshot.h"
#include "service/sessionstate.h"
#include "ui/controlid.h"
#include "windows/welcomepage.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// Controls that belong to one sign-in state only.
const QList<int> signedInOnly = { 227, 246, 249, 250, 252, 253, 254, 255, 243, 240, 239, 228, 241, 242, 232, 248, 245,
    233, 234, 235, 236, 238, 251, 256, 257, 32782, 32775, 32777, 32787, 32778, 32771, 32788 };
// The three lists share no id. An id placed in the wrong list fails one of the two rows of
// controlSetsFollowTheSignInState, because each list is checked against a different expected
// visibility.
const QList<int> signedOutOnly = { 204, 203, 247, 202, 201, 229 };
// Shown in both states.
const QList<int> always = { 225, 220, 230 };

// SignedIn yields a 200 answer carrying a token. The other two yield a 500 SOAP fault that differs
// only in its fault text, which lets errorLineFollowsErrorKind tell the access-denied case from
// any other fault.
enum class Turn { SignedIn, AccessDenied, ServiceFault };

// One sign-in turn of `session` against a peer that answers as `turn` says.
void signIn(SessionState& session, Turn turn)
{
    // "access denied" is the fault text the page swaps for a fixed message. Any other fault text
    // is shown as sent, here "quota exceeded".
    const QByteArray answer = turn == Turn::SignedIn
        ? CannedPeer::resultEnvelope(QStringLiteral("<Login><Token>T1</Token></Login>"))
        : CannedPeer::envelope("<S:Fault><faultstring>"
            + QByteArray(turn == Turn::AccessDenied ? "access denied" : "quota exceeded") + "</faultstring></S:Fault>");
    // The peer and client are locals, so they serve exactly this one turn. The session keeps only
    // what applyRefresh takes from the client.
    CannedPeer peer(answer, turn == Turn::SignedIn ? 200 : 500);
    ServiceClient client({ peer.endPointUrl(), {}, {} }, [] { return QString(); });
    // The peer's answer is fixed when it is built, so the folder and message times passed here are
    // left empty.
    client.login(QStringLiteral("ann@example.org"), QStringLiteral("pw"), {}, {});
    // Without this step the login outcome never reaches the session, and the page would see no
    // change.
    session.applyRefresh(client);
}

}

// Each slot builds its own SessionState and WelcomePage, so no sign-in or error state carries from
// one test to the next.
class TestWelcomePage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Besides every listed id, it also checks 207, 208 and 231, which sit in none of the
    // visibility lists. Each id must resolve to a control that is a direct child of the page and
    // carries that same identifier.
    void everyControlCarriesItsIdentifier()
    {
        SessionState session;
        WelcomePage page(session);
        for (int id : signedInOnly + signedOutOnly + always + QList<int> { 207, 208, 231 }) {
            QWidget* control = page.control(id);
            QVERIFY2(control, qPrintable(QString::number(id)));
            // value_or(ControlId::none) turns a control without an identifier into a plain
            // mismatch rather than an empty optional.
            QCOMPARE(ControlId::of(control).value_or(ControlId::none), id);
            QCOMPARE(control->parentWidget(), &page);
        }
    }

    // One row per sign-in state. The data tag also names the screenshot file, e.g.
    // welcomepage-signed in.
    void controlSetsFollowTheSignInState_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in") << true;
    }

    void controlSetsFollowTheSignInState()
    {
        QFETCH(bool, signedIn);
        SessionState session;
        WelcomePage page(session);
        // With the toolbar offered first, the toolbar link's visibility depends on the sign-in
        // state alone, which is what the final toolbar check compares against.
        page.setToolbarOffered(true);
        if (signedIn)
            signIn(session, Turn::SignedIn);
        // false is the not-signing-in value, as signInIsDisabledWhileSigningIn shows. The page
        // picks up the session only at this call.
        page.refresh(false);
        page.show();
        // isVisible is only meaningful once the page is shown, hence the wait for exposure before
        // any check.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        saveScreenshot(page, QStringLiteral("welcomepage-") + QString::fromLatin1(QTest::currentDataTag()));

        for (int id : signedInOnly)
            QVERIFY2(page.control(id)->isVisible() == signedIn, qPrintable(QString::number(id)));
        for (int id : signedOutOnly)
            QVERIFY2(page.control(id)->isVisible() == !signedIn, qPrintable(QString::number(id)));
        for (int id : always)
            QVERIFY2(page.control(id)->isVisible(), qPrintable(QString::number(id)));
        // The link must be visible only when the toolbar is offered and the session is signed in.
        QCOMPARE(page.control(WelcomePage::ToolbarLink)->isVisible(), signedIn);

        // Back to signed out after signing out.
        session.signOutClear();
        // After signOutClear, refresh(false) must hide the sign-out entry and bring the sign-in
        // button back.
        page.refresh(false);
        QVERIFY(!page.control(AgentIds::Menu::SignOut)->isVisible());
        QVERIFY(page.control(WelcomePage::SignIn)->isVisible());
    }

    // The session is signed in before the page is built, so the link depends only on the offer.
    // Showing it needs no refresh, while hiding is checked after a refresh.
    void toolbarLinkOnlyWhenOffered()
    {
        SessionState session;
        signIn(session, Turn::SignedIn);
        WelcomePage page(session);
        QVERIFY(page.control(WelcomePage::ToolbarLink)->isHidden());
        page.setToolbarOffered(true);
        QVERIFY(!page.control(WelcomePage::ToolbarLink)->isHidden());
        page.setToolbarOffered(false);
        page.refresh(false);
        QVERIFY(page.control(WelcomePage::ToolbarLink)->isHidden());
    }

    // refresh(true) marks a sign-in in progress and must disable the button. refresh(false) must
    // enable it again.
    void signInIsDisabledWhileSigningIn()
    {
        SessionState session;
        WelcomePage page(session);
        QWidget* signInButton = page.control(WelcomePage::SignIn);
        QVERIFY(signInButton->isEnabled());
        page.refresh(true);
        QVERIFY(!signInButton->isEnabled());
        page.refresh(false);
        QVERIFY(signInButton->isEnabled());
    }

    // Three rows. A clean sign-in hides the line and leaves it empty. An access-denied fault shows
    // a fixed message. Any other fault shows its fault string as the peer sent it.
    void errorLineFollowsErrorKind_data()
    {
        QTest::addColumn<Turn>("turn");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("no error") << Turn::SignedIn << false << QString();
        QTest::newRow("access denied") << Turn::AccessDenied << true
                                       << QStringLiteral("Wrong e-mail address or password. Please try again.");
        QTest::newRow("other error") << Turn::ServiceFault << true << QStringLiteral("quota exceeded");
    }

    void errorLineFollowsErrorKind()
    {
        QFETCH(Turn, turn);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        SessionState session;
        WelcomePage page(session);
        // Both the error text and its label start hidden on a new page.
        QVERIFY(page.control(WelcomePage::ErrorText)->isHidden());
        QVERIFY(page.control(WelcomePage::ErrorLabel)->isHidden());

        signIn(session, turn);
        // updateError, not refresh, brings the error line in line with the session's last turn.
        page.updateError();
        QCOMPARE(!page.control(WelcomePage::ErrorText)->isHidden(), shown);
        QCOMPARE(!page.control(WelcomePage::ErrorLabel)->isHidden(), shown);
        // The cast relies on the ErrorText control being a QLineEdit.
        QCOMPARE(static_cast<QLineEdit*>(page.control(WelcomePage::ErrorText))->text(), text);

        // A later clean turn takes the line away again.
        signIn(session, Turn::SignedIn);
        page.updateError();
        QVERIFY(page.control(WelcomePage::ErrorText)->isHidden());
    }

    // Each row gives the needed state, the clicked control and the expected command. Most controls
    // report their own id, but 247 and 225 both report 32773.
    void clicksReportTheirCommands_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("command");
        QTest::newRow("sign in button") << false << 201 << 201;
        QTest::newRow("join now") << false << 203 << 203;
        QTest::newRow("welcome picture") << false << 247 << 32773;
        QTest::newRow("logo") << true << 225 << 32773;
        QTest::newRow("sign out link") << true << 32771 << 32771;
        QTest::newRow("upload files link") << true << 32775 << 32775;
        QTest::newRow("upload files picture") << true << 234 << 234;
        QTest::newRow("voice help link") << true << 252 << 252;
        QTest::newRow("socialkin picture") << true << 256 << 256;
    }

    void clicksReportTheirCommands()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, control);
        QFETCH(int, command);
        SessionState session;
        if (signedIn)
            signIn(session, Turn::SignedIn);
        // The page is built after signIn, so it starts in the matching state without a refresh.
        WelcomePage page(session);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The spy is attached after showing, so only emissions caused by the click are counted.
        QSignalSpy commands(&page, &WelcomePage::command);
        QTest::mouseClick(page.control(control), Qt::LeftButton);
        // Exactly one emission: a click must not report its command twice.
        QCOMPARE(commands.size(), 1);
        QCOMPARE(commands.at(0).at(0).toInt(), command);
    }

    // The ids 227, 239, 240 and 241 are all signed-in-only controls. Clicking them must emit no
    // command at all.
    void plainTextsReportNothing()
    {
        SessionState session;
        signIn(session, Turn::SignedIn);
        WelcomePage page(session);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy commands(&page, &WelcomePage::command);
        for (int id : { 227, 239, 240, 241 })
            QTest::mouseClick(page.control(id), Qt::LeftButton);
        QCOMPARE(commands.size(), 0);
    }
};

// The widget-capable main is needed because the page is a widget that gets shown.
QTEST_MAIN(TestWelcomePage)
#include "tst_welcomepage.moc"
