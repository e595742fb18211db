// The upload list in the agent's upload window, on the test session's X display: the window is modal
// to its owner only, so the progress windows of running uploads stay usable, also while its picture
// question is open, and that question opens without a loop of its own; a window whose items the
// control could not take says so and offers nothing to upload. Clicks go through the window system.
#include "controlhosttest.h"
#include "core/settingsstore.h"
#include "findcontrol.h"
#include "postpanelids.h"
#include "screenshot.h"
#include "service/grabjob.h"
#include "service/sessionstate.h"
#include "service/uploadjob.h"
#include "service/uploadrun.h"
#include "ui/componentregistry.h"
#include "ui/controlid.h"
#include "windows/progresswindow.h"
#include "windows/uploadwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <dlfcn.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Enters a control library's identifiers in the classes file named by VISTREL_CLASSES_CONF.
bool enterControls(const char* library)
{
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    const auto registerComponents = reinterpret_cast<int (*)()>(dlsym(handle, "registerComponents"));
    const bool entered = registerComponents && registerComponents() == ComponentRegistry::RegistrationDone;
    dlclose(handle);
    return entered;
}

// Clicks the way the window system does, so that a window blocked by a modal one never sees it.
void clickOnScreen(QWidget* widget)
{
    QWindow* window = widget->window()->windowHandle();
    const QPoint at = window->mapFromGlobal(widget->mapToGlobal(widget->rect().center()));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

GrabItem fileItem(const QString& path)
{
    GrabItem item;
    item.address = item.savePath = path;
    item.name = QFileInfo(path).baseName();
    return item;
}

// The picture question open over `window`. The control's plugin has its own copy of the dialog's
// class, so it is found by its dialog number.
QDialog* openQuestion(const QWidget& window)
{
    const auto dialogs = window.findChildren<QDialog*>();
    for (QDialog* dialog : dialogs) {
        if (ControlId::of(dialog) == PostPanelIds::Dialog::ImageSettings)
            return dialog;
    }
    return nullptr;
}

}

class HostWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_picture;
    QString m_text;
    SessionState m_signedOut;

private Q_SLOTS:
    void initTestCase();
    void progressWindowsStayUsable();
    void itemsTheControlCannotTakeAreNamed();
};

void HostWindowTest::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("needs the X display of the test session");
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(u"config"_s)));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(u"cache"_s)));
    qputenv("VISTREL_CLASSES_CONF", QFile::encodeName(m_dir.filePath(u"classes.conf"_s)));
    QVERIFY(enterControls(POSTPANEL_LIBRARY));
    QVERIFY(enterControls(ITEMSHEET_LIBRARY));
    m_picture = m_dir.filePath(u"beach.jpg"_s);
    QImage picture(1200, 900, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(m_picture, "JPEG"));
    m_text = m_dir.filePath(u"notes.txt"_s);
    QFile text(m_text);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("notes");
}

// The owner (the agent's hidden main window, here a visible stand-in) waits for the upload window;
// a progress window of another upload does not, neither while the picture question is open nor after.
void HostWindowTest::progressWindowsStayUsable()
{
    QVERIFY(SettingsStore::writeSettingNumber(SettingsStore::rootKey(), u"ShowResizeImages"_s, 1));
    QPushButton owner(u"Agent"_s);
    QSignalSpy ownerClicks(&owner, &QPushButton::clicked);
    owner.move(20, 20);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    UploadJob job(u"no-such-folder"_s, m_signedOut);
    job.addItem(m_text, QString(), u"<document n=\"notes.txt\"/>"_s, false);
    auto* run = new UploadRun(job);
    ProgressWindow progress(*run, [] { return u"token"_s; });
    run->setParent(&progress);
    progress.move(600, 20);
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    auto* autoClose = control<QCheckBox>(progress, ProgressWindow::AutoClose);
    const bool closeWhenDone = autoClose->isChecked();

    // A question asked while start() still runs would be the loop of its own the window must not run.
    bool startReturned = false;
    bool askedInsideStart = false;
    QTimer guard;
    guard.setInterval(20);
    connect(&guard, &QTimer::timeout, this, [&] {
        QWidget* question = QApplication::activeModalWidget();
        if (question && ControlId::of(question) == PostPanelIds::Dialog::ImageSettings && !startReturned) {
            askedInsideStart = true;
            question->close();
        }
    });
    guard.start();
    auto* window = new UploadWindow(&owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<UploadWindow> upload(window);
    const auto closeWindow = qScopeGuard([&] { delete upload.data(); });
    QVERIFY(window->error().isEmpty());
    window->start(GrabJob { { fileItem(m_picture) } });
    startReturned = true;
    guard.stop();
    QVERIFY(!askedInsideStart);
    QCOMPARE(window->windowModality(), Qt::WindowModal);
    window->move(200, 120);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QTRY_VERIFY(openQuestion(*window) && openQuestion(*window)->isVisible());
    QDialog* question = openQuestion(*window);
    QVERIFY(QTest::qWaitForWindowExposed(question));
    QCOMPARE(question->windowModality(), Qt::WindowModal);
    clickOnScreen(autoClose);
    QCOMPARE(autoClose->isChecked(), !closeWhenDone);
    clickOnScreen(&owner);
    QCOMPARE(ownerClicks.count(), 0);
    saveScreenshot(*window, u"hostwindow-picture-question"_s);
    saveScreenshot(*question, u"hostwindow-picture-question-dialog"_s);

    clickOnScreen(control<QPushButton>(question, PostPanelIds::OkButton));
    QTRY_VERIFY_WITH_TIMEOUT(window->isPrepared(), 30000);
    clickOnScreen(autoClose);
    QCOMPARE(autoClose->isChecked(), closeWhenDone);
    clickOnScreen(&owner);
    QCOMPARE(ownerClicks.count(), 0);
}

// With the item control missing, the window names the items it could not take, and Upload Now
// neither answers nor remembers a folder.
void HostWindowTest::itemsTheControlCannotTakeAreNamed()
{
    const QByteArray classes = qgetenv("VISTREL_CLASSES_CONF");
    qputenv("VISTREL_CLASSES_CONF", QFile::encodeName(m_dir.filePath(u"panel-only.conf"_s)));
    const auto restore = qScopeGuard([&] { qputenv("VISTREL_CLASSES_CONF", classes); });
    QVERIFY(enterControls(POSTPANEL_LIBRARY));

    UploadWindow window;
    QVERIFY(window.error().isEmpty());
    window.start(GrabJob { { fileItem(m_text), fileItem(m_picture) } });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMessageBox* message = nullptr;
    QTRY_VERIFY((message = control<QMessageBox>(window, UploadWindow::ItemsNotAddedMessage)) != nullptr);
    QVERIFY(message->text().contains(u"notes"_s) && message->text().contains(u"beach"_s));
    QTRY_VERIFY(message->isVisible());
    saveScreenshot(*message, u"hostwindow-items-not-added"_s);
    message->accept();

    auto* upload = control<QPushButton>(window, UploadWindow::OkButton);
    QVERIFY(!upload->isEnabled());
    clickOnScreen(upload);
    QVERIFY(window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Rejected));
    QCOMPARE(SettingsStore::readSettingText(SettingsStore::rootKey(), u"LastFolder"_s), QString());
}

CONTROL_HOST_TEST_MAIN(HostWindowTest)
#include "tst_hostwindow.moc"
