// The upload list's dialogs on the test session's X display, clicked through the window system with
// xdotool as a user's mouse would: what a click reaches is what the user can use.
#include "addressbookdialog.h"
#include "dbus/agentconnection.h"
#include "findcontrol.h"
#include "folderdialog.h"
#include "postpanelids.h"
#include "screenshot.h"
#include "ui/linklabel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
namespace Folder = PostPanelIds::Folder;

namespace {

// A left click on `widget` (a little way in from its left, where a radio button's circle is), by the
// X server's pointer.
bool clickOnScreen(QWidget* widget)
{
    constexpr int inset = 8;
    const QPoint at = widget->mapToGlobal(QPoint(inset, widget->height() / 2));
    const bool clicked
        = QProcess::execute(u"xdotool"_s,
              { u"mousemove"_s, u"--sync"_s, QString::number(at.x()), QString::number(at.y()), u"click"_s, u"1"_s })
        == 0;
    return clicked;
}

}

class PostPanelWindowsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase();
    void sharingOptionsTakeTheMouse();
};

void PostPanelWindowsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(u"config"_s)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(u"data"_s)));
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("needs the X display of the test session");
}

// The frame around the sharing options lies behind them: each option, the web name, the invite box
// and the address book link answer a click.
void PostPanelWindowsTest::sharingOptionsTakeTheMouse()
{
    AgentConnection agent;
    FolderDialog dialog(agent);
    dialog.move(40, 40);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    QTRY_VERIFY(dialog.isActiveWindow());

    auto* friends = control<QRadioButton>(dialog, Folder::FriendsRadio);
    auto* world = control<QRadioButton>(dialog, Folder::WorldRadio);
    auto* keepPrivate = control<QRadioButton>(dialog, Folder::PrivateRadio);
    auto* addresses = control<QPlainTextEdit>(dialog, Folder::AddressBox);
    auto* webName = control<QLineEdit>(dialog, Folder::WebNameBox);

    QVERIFY(clickOnScreen(friends));
    QTRY_VERIFY(friends->isChecked());
    QVERIFY(clickOnScreen(addresses));
    QTRY_VERIFY(addresses->hasFocus());
    QTest::keyClicks(addresses, u"ann@example.org"_s);
    QCOMPARE(addresses->toPlainText(), u"ann@example.org"_s);
    saveScreenshot(dialog, u"postpanel-new-folder-sharing"_s);

    // The picker runs its own loop: it is closed from a timer once it shows.
    bool pickerShown = false;
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto* picker = qobject_cast<AddressBookDialog*>(QApplication::activeModalWidget())) {
            pickerShown = true;
            picker->reject();
        }
    });
    closer.start();
    QVERIFY(clickOnScreen(control<LinkLabel>(dialog, Folder::AddressBookLink)));
    QTRY_VERIFY(pickerShown);
    closer.stop();

    QVERIFY(clickOnScreen(keepPrivate));
    QTRY_VERIFY(keepPrivate->isChecked());
    QVERIFY(clickOnScreen(world));
    QTRY_VERIFY(world->isChecked());
    QVERIFY(clickOnScreen(webName));
    QTRY_VERIFY(webName->hasFocus());
}

QTEST_MAIN(PostPanelWindowsTest)
#include "tst_postpanelwindows.moc"
