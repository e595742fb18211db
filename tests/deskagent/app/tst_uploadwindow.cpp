// From a grab to files in a folder, in real windows. The agent's own objects run in this process on
// the session bus, so the test drives the windows they open; other programs reach them from a
// connection and a thread of their own. The agent is signed in to a local service, and the upload
// list and item controls are the real plugins, loaded through a classes file of the test's own.
#include "agentids.h"
#include "commands/filepicker.h"
#include "controlhosttest.h"
#include "controls/controlnotice.h"
#include "controls/isharefileui.h"
#include "inprocessagent.h"
#include "ui/linklabel.h"
#include "windows/signindialog.h"
#include "windows/tipdialog.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabBar>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;
using namespace InProcess;

namespace {

constexpr int descriptionBoxId = 203; // an item's description
// The upload list's "New Folder" button, and its folder dialog with the name box.
constexpr int newFolderButtonId = 205;
constexpr int folderDialogId = 105;
constexpr int folderNameBoxId = 225;
constexpr int watchdogMs = 30000;
const QString ann = u"ann@example.org"_s;
const QString password = u"pass word"_s;

GrabItem fileItem(const QString& path)
{
    GrabItem item;
    item.address = item.savePath = path;
    return item;
}

// The Thumbnail box of the item page shown now.
QFrame* shownThumbnailBox(QWidget& window)
{
    for (QFrame* frame : window.findChildren<QFrame*>()) {
        if (frame->inherits("ThumbnailBox") && frame->isVisible())
            return frame;
    }
    return nullptr;
}

// A file as the file manager hands it over: named after the file.
GrabItem namedItem(const QString& path)
{
    GrabItem item = fileItem(path);
    item.name = QFileInfo(path).completeBaseName();
    return item;
}

// Holds back the notice that the picture of the item for `path` is prepared, so that the item stays
// as it is while its picture is being prepared for as long as the test looks at it.
class PreparationHold : public QObject {
public:
    explicit PreparationHold(const QString& path)
        : m_path(path)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool isHolding() const { return m_holding; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const ControlNotice* notice = ControlNotice::from(event);
        if (!notice || notice->id() != ControlNotice::ImageDoneNotice)
            return false;
        auto* item = qobject_cast<IShareFileUI*>(watched);
        if (!item || item->URL() != m_path)
            return false;
        m_holding = true;
        return true;
    }

private:
    QString m_path;
    bool m_holding = false;
};

GrabItem linkItem()
{
    GrabItem item;
    item.link = true;
    item.sourceAddress = u"https://example.org/"_s;
    return item;
}

// The button of `window` itself (not of a dialog it holds) with control identifier `id`.
QPushButton* ownButton(QWidget* window, int id)
{
    for (QPushButton* button : window->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        if (ControlId::of(button) == id)
            return button;
    }
    return nullptr;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Lets a stopped service go on when the test says so, or by itself once `ms` have passed: a window
// whose thread waits for the service is only freed then, and fired() says it was.
class ServiceWatchdog {
public:
    ServiceWatchdog(LocalServiceProcess& service, int ms)
        : m_thread([this, &service, ms] {
            std::unique_lock lock(m_mutex);
            if (!m_released.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; })) {
                m_fired = true;
                service.resume();
            }
        })
    {
    }
    ~ServiceWatchdog() { release(); }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_released.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    bool fired()
    {
        std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_thread; // last: it uses the members above
};

} // namespace

class TestUploadWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_folders;
    LocalServiceProcess m_service;
    Agent m_agent;

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_folders.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
    }

    QString token() const { return m_agent.session.token(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folders.isValid());
        QVERIFY2(m_service.isRunning(), qPrintable(m_service.startError()));
        const QString failure = m_agent.start(m_service, m_folders, ann, password);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // A test that failed half-way leaves no window for the next one to find.
    void cleanup()
    {
        for (const QPointer<UploadWindow>& window : std::as_const(m_agent.uploadWindows)) {
            if (window)
                window->reject();
        }
        m_agent.uploadWindows.clear();
    }

    void titles_data()
    {
        QTest::addColumn<QList<GrabItem>>("items");
        QTest::addColumn<QString>("title");
        const auto files = [](const QStringList& names) {
            QList<GrabItem> items;
            for (const QString& name : names)
                items << fileItem(u"/home/ann/"_s + name);
            return items;
        };
        GrabItem page = fileItem(u"/tmp/cache/1.htm"_s);
        page.webPage = true;
        QTest::newRow("three files, two photos")
            << files({ u"a.txt"_s, u"b.pdf"_s, u"c.odt"_s, u"d.jpg"_s, u"e.PNG"_s })
            << u"Upload 3 File(s), 2 Image(s)"_s;
        QTest::newRow("photos only") << files({ u"d.jpeg"_s, u"e.gif"_s }) << u"Upload 2 Image(s)"_s;
        QTest::newRow("file and link") << (files({ u"a.txt"_s }) << linkItem()) << u"Upload 1 File(s), 1 Link(s)"_s;
        QTest::newRow("one link") << QList<GrabItem> { linkItem() } << u"Upload Web Address"_s;
        QTest::newRow("one web page") << QList<GrabItem> { page } << u"Upload Web Page"_s;
        QTest::newRow("one piece") << files({ u"clip.htm"_s }) << u"Upload Web Content"_s;
        QTest::newRow("file of no known type") << files({ u"data.zz9"_s }) << u"Upload File"_s;
    }

    void titles()
    {
        QFETCH(QList<GrabItem>, items);
        QFETCH(QString, title);
        QCOMPARE(UploadWindow::titleFor(GrabJob { items }), title);
    }

    void aPictureIsTitledWithItsType()
    {
        const QString title = UploadWindow::titleFor(GrabJob { { fileItem(u"/home/ann/p.jpg"_s) } });
        QVERIFY2(title.startsWith(u"Upload Image - "_s) && title.size() > 15, qPrintable(title));
    }

    // Once the last upload window has gone, the next one is made ahead of its job; it serves the next
    // job only while the agent's folder list is still the one it loaded.
    void theWindowMadeAheadFollowsTheFolders()
    {
        const QString path = writeFile(u"ahead.txt"_s, "made ahead\n");
        const UploadWindowReserve& reserve = m_agent.window().grabCommands().uploadWindowReserve();
        const auto nextWindow = [&] {
            auto handed
                = fromClient<bool>([path](AgentConnection& agent) { return agent.grabFile(path, {}, u"Ahead"_s); });
            QVERIFY(answerOf(handed));
        };
        const auto closeWhenPrepared = [&](UploadWindow* window) {
            QPointer<UploadWindow> closing(window);
            QVERIFY(closing);
            closing->reject();
            QTRY_VERIFY(!closing);
            QTRY_VERIFY(reserve.spare());
        };

        nextWindow();
        closeWhenPrepared(m_agent.preparedUploadWindow());
        const UploadWindow* ahead = reserve.spare();
        nextWindow();
        UploadWindow* window = m_agent.preparedUploadWindow();
        QCOMPARE(window, ahead);
        QVERIFY(window->windowTitle().startsWith(u"Upload File"_s));
        QVERIFY(!reserve.spare());
        closeWhenPrepared(window);

        QPointer<const UploadWindow> outdated(reserve.spare());
        QVERIFY(!m_agent.createFolder(u"Made Later"_s).isEmpty());
        nextWindow();
        window = m_agent.preparedUploadWindow();
        QVERIFY(window);
        QVERIFY(!outdated);
        QVERIFY(m_agent.pickFolder(*window, u"Made Later"_s));
        saveScreenshot(*window, u"upload-window-made-ahead"_s);
        closeWhenPrepared(window);
    }

    void aSpareNobodyTakesIsGivenBack()
    {
        using namespace std::chrono_literals;
        const QString path = writeFile(u"given-back.txt"_s, "given back\n");
        auto* reserve = m_agent.window().findChild<UploadWindowReserve*>();
        QVERIFY(reserve);
        reserve->setReleaseAfter(500ms);
        const auto grabAndClose = [&] {
            auto handed
                = fromClient<bool>([path](AgentConnection& agent) { return agent.grabFile(path, {}, u"Back"_s); });
            QVERIFY(answerOf(handed));
            QPointer<UploadWindow> window(m_agent.preparedUploadWindow());
            QVERIFY(window);
            window->reject();
            QTRY_VERIFY(!window);
        };

        grabAndClose();
        QTRY_VERIFY(reserve->spare());
        QPointer<const UploadWindow> spare(reserve->spare());
        QTRY_VERIFY(!spare);
        QVERIFY(!reserve->spare());
        // The next job's window is made for it, and the one after is made ahead again.
        grabAndClose();
        QTRY_VERIFY(reserve->spare());
        reserve->setReleaseAfter(3min);
    }

    void aClientsJobArrivesInTheChosenFolder()
    {
        const QString uuid = m_agent.createFolder(u"Road"_s);
        QVERIFY(!uuid.isEmpty());
        QByteArray binary;
        for (int i = 0; i < 200000; ++i)
            binary.append(char(i * 13 % 251));
        const QList<QByteArray> contents { "first file\n", binary, QByteArray("third\0file", 10) };
        QStringList paths;
        for (int i = 0; i < contents.size(); ++i)
            paths << writeFile(u"road%1.bin"_s.arg(i), contents[i]);

        auto handed = fromClient<bool>([paths](AgentConnection& agent) {
            qint32 id = 0;
            bool ok = agent.grabStart(id);
            for (int i = 0; i < paths.size(); ++i)
                ok = ok && agent.grabUrl(id, paths[i], u"Road %1"_s.arg(i), u"Given %1"_s.arg(i), {}, false);
            return ok && agent.grabEnd(id);
        });
        QVERIFY(answerOf(handed));

        UploadWindow* window = m_agent.preparedUploadWindow();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), u"Upload 3 File(s)"_s);
        QVERIFY(control<QPushButton>(window, UploadWindow::TagAll)->isVisible());
        QVERIFY(!control<QPushButton>(window, UploadWindow::ImageSettings)->isVisible());
        QVERIFY(m_agent.pickFolder(*window, u"Road"_s));
        // The first item's description, then the second's on its tab: an item's page is made when
        // its tab is first shown, with what the job gave it.
        const auto typeDescription = [window](const QString& given, const QString& typed) {
            QPlainTextEdit* description = nullptr;
            for (QPlainTextEdit* box : window->findChildren<QPlainTextEdit*>()) {
                if (ControlId::of(box) == descriptionBoxId && box->isVisible())
                    description = box;
            }
            QVERIFY(description);
            QCOMPARE(description->toPlainText(), given);
            description->selectAll();
            QTest::keyClicks(description, typed);
        };
        typeDescription(u"Given 0"_s, u"Typed by hand"_s);
        auto* tabs = window->findChild<QTabBar*>();
        QVERIFY(tabs);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        typeDescription(u"Given 1"_s, u"Second by hand"_s);
        QVERIFY(m_agent.uploadNow(window, u"upload-window-three-files"_s));

        QTRY_COMPARE_WITH_TIMEOUT(m_service.folderFiles(uuid, token()).size(), 3, uploadTimeoutMs);
        QList<QByteArray> stored = m_service.folderFiles(uuid, token()).values();
        QList<QByteArray> sent = contents;
        std::sort(stored.begin(), stored.end());
        std::sort(sent.begin(), sent.end());
        QCOMPARE(stored, sent);
        const QString page = m_service.folderPage(uuid, token());
        for (const QString& text :
            { u"Road 0"_s, u"Road 1"_s, u"Road 2"_s, u"Typed by hand"_s, u"Second by hand"_s, u"Given 2"_s })
            QVERIFY2(page.contains(text), qPrintable(text));
        QCOMPARE(SettingsStore::readSettingText(SettingsStore::rootKey(), u"LastFolder"_s), uuid);
    }

    void trayUploadFilesUploadsThePickedFiles()
    {
        const QString uuid = m_agent.createFolder(u"Picked"_s);
        QVERIFY(!uuid.isEmpty());
        // The window starts in the folder used last.
        QVERIFY(SettingsStore::writeSettingText(SettingsStore::rootKey(), u"LastFolder"_s, uuid));
        const QString first = writeFile(u"picked one.txt"_s, "picked 1");
        const QString second = writeFile(u"picked two.txt"_s, "picked 2");

        QPointer<FilePicker> picker;
        connect(&m_agent.window().grabCommands(), &GrabCommands::pickerOpened, this,
            [&picker](FilePicker* opened) { picker = opened; });
        m_agent.window().runCommand(AgentIds::Menu::UploadFiles);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TipDialog*>(QApplication::activeModalWidget()), windowTimeoutMs);
        qobject_cast<TipDialog*>(QApplication::activeModalWidget())->accept();
        QVERIFY(picker);
        QTRY_VERIFY_WITH_TIMEOUT(picker->dialog() && picker->dialog()->isVisible(), windowTimeoutMs);
        QCOMPARE(picker->dialog()->windowTitle(), u"Select Files to Upload"_s);
        picker->dialog()->setDirectory(m_folders.path());
        picker->dialog()->selectFile(u"\"picked one.txt\" \"picked two.txt\""_s);
        saveScreenshot(*picker->dialog(), u"upload-files-picker"_s);
        static_cast<QDialog*>(picker->dialog())->accept();

        UploadWindow* window = m_agent.preparedUploadWindow();
        QVERIFY(window);
        QCOMPARE(window->job().items.size(), 2);
        QCOMPARE(window->job().items[0].name, u"picked one"_s);
        QVERIFY(m_agent.uploadNow(window, u"upload-window-picked-files"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_service.folderFiles(uuid, token()).size(), 2, uploadTimeoutMs);
        QList<QByteArray> stored = m_service.folderFiles(uuid, token()).values();
        std::sort(stored.begin(), stored.end());
        QCOMPARE(stored, (QList<QByteArray> { "picked 1", "picked 2" }));
        Q_UNUSED(first);
        Q_UNUSED(second);
    }

    void aNoteIsWrittenBeforeItsWindowOpens()
    {
        auto handed = fromClient<bool>([](AgentConnection& agent) { return agent.grabNote(); });
        QVERIFY(answerOf(handed));
        UploadWindow* window = m_agent.preparedUploadWindow();
        QVERIFY(window);
        QCOMPARE(window->job().items.size(), 1);
        const GrabItem note = window->job().items.first();
        QVERIFY(note.note);
        QCOMPARE(note.name, u"My Note"_s);
        QFile piece(note.savePath);
        QVERIFY(piece.open(QIODevice::ReadOnly));
        // The window may already have prepared the note as a page, saved through the editor.
        const QByteArray text = piece.readAll();
        QVERIFY2(text.startsWith("\xEF\xBB\xBF") && text.contains("Write your note here..."), text.constData());
        window->reject();
    }

    void musicFromDiskShowsTheCopyrightNoticeFirst()
    {
        const QString music = writeFile(u"song.MP3"_s, "ID3 not really music");
        auto handed = fromClient<bool>([music](AgentConnection& agent) {
            qint32 id = 0;
            return agent.grabStart(id) && agent.grabUrl(id, music, u"song"_s, {}, {}, false)
                && agent.grabUrl(id, music, u"song again"_s, {}, {}, false) && agent.grabEnd(id);
        });
        QVERIFY(answerOf(handed));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TipDialog*>(QApplication::activeModalWidget()), windowTimeoutMs);
        auto* notice = qobject_cast<TipDialog*>(QApplication::activeModalWidget());
        QCOMPARE(control<LinkLabel>(notice, TipDialog::Title)->text(), u"Copyright Notice"_s);
        QVERIFY(m_agent.uploadWindows.isEmpty()); // the window waits for the notice
        saveScreenshot(*notice, u"copyright-notice"_s);
        notice->accept();
        UploadWindow* window = m_agent.preparedUploadWindow();
        QVERIFY(window);
        QCOMPARE(window->job().items.size(), 2);
        // Once per job, however many music files it holds.
        QVERIFY(!qobject_cast<TipDialog*>(QApplication::activeModalWidget()));
        window->reject();
    }

    void cancelledAndEmptyJobsOpenNothing()
    {
        const QString path = writeFile(u"cancelled.txt"_s, "never");
        auto answers = fromClient<QList<bool>>([path](AgentConnection& agent) {
            qint32 cancelled = 0;
            qint32 empty = 0;
            QList<bool> results;
            results << (agent.grabStart(cancelled) && agent.grabUrl(cancelled, path, u"x"_s, {}, {}, false));
            results << agent.grabCancel(cancelled);
            results << agent.grabEnd(cancelled); // no longer open
            results << (agent.grabStart(empty) && agent.grabEnd(empty));
            return results;
        });
        QCOMPARE(answerOf(answers), (QList<bool> { true, true, false, true }));
        QTest::qWait(300);
        QCOMPARE(m_agent.uploadWindows.size(), 0);
    }

    void aMissingVideoRecorderIsOfferedAndTheCallWaitsForTheAnswer()
    {
        QStringList opened;
        m_agent.window().setPageOpener([&opened](const QString& address) {
            opened << address;
            return true;
        });
        auto answer = fromClient<bool>([](AgentConnection& agent) { return agent.grabVideo(); });
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()), windowTimeoutMs);
        auto* offer = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QCOMPARE(offer->windowTitle(), u"Vistrel Video"_s);
        // The caller has no answer while the question is open.
        QTest::qWait(200);
        QCOMPARE(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        saveScreenshot(*offer, u"video-recorder-offer"_s);
        offer->button(QMessageBox::Yes)->click();
        QVERIFY(answerOf(answer));
        QCOMPARE(opened.size(), 1);
        QVERIFY2(opened.first().contains(u"download/video.jsp"_s), qPrintable(opened.first()));
        m_agent.window().setPageOpener([](const QString&) { return true; });
    }

    void aSignedOutGrabWaitsForTheSignIn_data()
    {
        QTest::addColumn<bool>("signIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("cancelled") << false;
    }

    void aSignedOutGrabWaitsForTheSignIn()
    {
        QFETCH(bool, signIn);
        m_agent.session.signOutClear();
        const QString path = writeFile(u"signed out.txt"_s, "later");
        auto answer = fromClient<QString>([path](AgentConnection& agent) {
            return agent.grabFile(path, {}, u"later"_s) ? QString() : agent.lastError();
        });
        QTRY_VERIFY_WITH_TIMEOUT(m_agent.window().signInDialog(), windowTimeoutMs);
        SignInDialog* dialog = m_agent.window().signInDialog();
        saveScreenshot(*dialog, u"grab-signed-out"_s);
        // The caller waits while the user signs in; the job is kept meanwhile.
        QTest::qWait(200);
        QCOMPARE(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        if (!signIn) {
            dialog->reject();
            const QString error = answerOf(answer);
            QVERIFY2(error.contains(u"cancelled"_s), qPrintable(error));
            QTest::qWait(300);
            QCOMPARE(m_agent.uploadWindows.size(), 0);
            QVERIFY(m_agent.signIn());
            return;
        }
        control<QLineEdit>(dialog, SignInDialog::EmailBox)->setText(ann);
        control<QLineEdit>(dialog, SignInDialog::PasswordBox)->setText(password);
        dialog->accept();
        QCOMPARE(answerOf(answer), QString());
        QVERIFY(m_agent.session.isSignedIn());
        QTRY_COMPARE_WITH_TIMEOUT(m_agent.uploadWindows.size(), 1, windowTimeoutMs);
        QCOMPARE(m_agent.uploadWindows.first()->job().items.first().address, path);
    }

    // While the upload window creates a folder and the service does not answer (stopped), the window
    // keeps painting and answering: the folder dialog waits with OK disabled, and its Cancel works, as
    // does the window's own. Once the service goes on, the folder is in the window's list, selected;
    // or, when the window was cancelled meanwhile, in the agent's list.
    void aStoppedServiceKeepsTheWindowAnswering_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("the window waits") << false;
        QTest::newRow("the window is cancelled") << true;
    }

    void aStoppedServiceKeepsTheWindowAnswering()
    {
        QFETCH(bool, cancelled);
        const QString name = cancelled ? u"Made After A Cancel"_s : u"Made While Stopped"_s;
        const QString path = writeFile(u"stopped.txt"_s, "a stopped service\n");
        auto handed = fromClient<bool>([path](AgentConnection& agent) { return agent.grabFile(path, {}, u"Slow"_s); });
        QVERIFY(answerOf(handed));
        QPointer<UploadWindow> window(m_agent.preparedUploadWindow());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));

        ServiceWatchdog watchdog(m_service, watchdogMs);
        const auto resume = qScopeGuard([&] {
            watchdog.release();
            m_service.resume();
        });
        // The dialog is answered from a timer, as a user would, whether or not opening it waits.
        QPointer<QDialog> dialog;
        bool okClicked = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal || ControlId::of(modal) != folderDialogId)
                return;
            poll.stop();
            dialog = modal;
            control<QLineEdit>(modal, folderNameBoxId)->setText(name);
            QVERIFY(m_service.pause());
            ownButton(modal, UploadWindow::OkButton)->click();
            okClicked = true;
        });
        poll.start();
        QTest::mouseClick(control<QPushButton>(window.data(), newFolderButtonId), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(okClicked, windowTimeoutMs);
        QVERIFY2(!watchdog.fired(), "the upload window waited for the stopped service");

        // The service is still stopped: the creation waits, the windows paint.
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!ownButton(dialog, UploadWindow::OkButton)->isEnabled());
        QVERIFY(ownButton(dialog, UploadWindow::CancelButton)->isEnabled());
        PaintCounter painted(window.data());
        window->update();
        QTRY_VERIFY(painted.paints > 0);
        saveScreenshot(*window, u"upload-window-stopped-service"_s);
        if (cancelled) {
            QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
            QTest::mouseClick(ownButton(dialog, UploadWindow::CancelButton), Qt::LeftButton);
            QTRY_VERIFY(!dialog || !dialog->isVisible());
            QTest::mouseClick(ownButton(window.data(), UploadWindow::CancelButton), Qt::LeftButton);
            QTRY_VERIFY(!window);
        }
        QVERIFY2(!watchdog.fired(), "the upload window waited for the stopped service");
        watchdog.release();
        QVERIFY(m_service.resume());

        if (cancelled) {
            QTRY_VERIFY_WITH_TIMEOUT(m_agent.session.foldersXml().contains(name), windowTimeoutMs);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, windowTimeoutMs);
        auto* list = control<QTreeWidget>(window.data(), folderListId);
        QVERIFY(list);
        QCOMPARE(list->findItems(name, Qt::MatchExactly).size(), 1);
        QVERIFY(list->currentItem());
        QCOMPARE(list->currentItem()->text(0), name);
        QVERIFY(m_agent.session.foldersXml().contains(name));
        window->reject();
        QTRY_VERIFY(!window);
    }

    // The whole upload window while one picture is being prepared (the notice that its picture is
    // done is held back) and another could not be, each item on its own tab; then a small picture
    // uploaded, its own file shown by the progress window. Screenshots of all three are kept.
    void picturesAsTheUploadWindowShowsThem()
    {
        QVERIFY(SettingsStore::writeSettingNumber(SettingsStore::rootKey(), u"ShowResizeImages"_s, 0));
        const auto askAgain = qScopeGuard(
            [] { SettingsStore::writeSettingNumber(SettingsStore::rootKey(), u"ShowResizeImages"_s, 1); });
        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(QColor(90, 160, 60));
        const QString held = m_folders.filePath(u"held photo.jpg"_s);
        QVERIFY(photo.save(held, "JPG"));
        const QString broken = writeFile(u"broken photo.jpg"_s, "this is no photo\n");
        PreparationHold hold(held);
        m_agent.window().grabCommands().runJob(GrabJob { { namedItem(held), namedItem(broken) } });
        QTRY_VERIFY_WITH_TIMEOUT(!m_agent.uploadWindows.isEmpty(), windowTimeoutMs);
        QPointer<UploadWindow> window = m_agent.uploadWindows.takeFirst();
        QVERIFY(window);
        const auto closeWindow = qScopeGuard([&window] {
            if (window)
                window->reject();
        });
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible() && shownThumbnailBox(*window), windowTimeoutMs);

        auto* tabs = window->findChild<QTabBar*>();
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 2);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        // A picture that cannot be read shows the failed picture, and why in its tool tip.
        QTRY_VERIFY_WITH_TIMEOUT(!shownThumbnailBox(*window)->toolTip().isEmpty(), windowTimeoutMs);
        saveScreenshot(*window, u"upload-window-broken-picture"_s);
        QTRY_VERIFY_WITH_TIMEOUT(hold.isHolding(), windowTimeoutMs);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QTRY_VERIFY(shownThumbnailBox(*window) && shownThumbnailBox(*window)->toolTip().isEmpty());
        QVERIFY(!window->isPrepared());
        QVERIFY(!control<QPushButton>(window, UploadWindow::OkButton)->isEnabled());
        saveScreenshot(*window, u"upload-window-picture-being-prepared"_s);
        window->reject();

        // A picture small enough to be its own thumbnail, uploaded with its progress window kept open.
        const QString uuid = m_agent.createFolder(u"Small"_s);
        QVERIFY(!uuid.isEmpty());
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(40, 110, 200));
        const QString small = m_folders.filePath(u"small photo.jpg"_s);
        QVERIFY(picture.save(small, "JPG"));
        QVERIFY(SettingsStore::writeSettingNumber(SettingsStore::rootKey(), u"Upload_AutoClose"_s, 0));
        const auto autoClose = qScopeGuard(
            [] { SettingsStore::writeSettingNumber(SettingsStore::rootKey(), u"Upload_AutoClose"_s, 1); });
        QPointer<ProgressWindow> progress;
        connect(&m_agent.presenter(), &UploadJobPresenter::windowOpened, this,
            [&progress](ProgressWindow* opened) { progress = opened; });
        m_agent.window().grabCommands().runJob(GrabJob { { namedItem(small) } });
        UploadWindow* upload = m_agent.preparedUploadWindow();
        QVERIFY(upload);
        QVERIFY(m_agent.pickFolder(*upload, u"Small"_s));
        saveScreenshot(*upload, u"upload-window-small-picture"_s);
        QTest::mouseClick(control<QPushButton>(upload, UploadWindow::OkButton), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(progress && progress->isFinished(), uploadTimeoutMs);
        auto* thumbnail = control<QLabel>(progress.data(), ProgressWindow::Thumbnail);
        QVERIFY(thumbnail->isVisible());
        QCOMPARE(thumbnail->pixmap().size(), picture.size());
        // Enter closes the finished window: the focus is on its Close button, not left on the list.
        auto* close = control<QPushButton>(progress.data(), ProgressWindow::CancelButton);
        QCOMPARE(close->text(), u"Close"_s);
        QCOMPARE(progress->focusWidget(), close);
        saveScreenshot(*progress, u"progress-window-small-picture"_s);
        QFile file(small);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray sent = file.readAll();
        QTRY_VERIFY_WITH_TIMEOUT(m_service.folderFiles(uuid, token()).values().contains(sent), uploadTimeoutMs);
        progress->reject();
        QTRY_VERIFY(!progress || !progress->isVisible());
    }

    void uploadWindowsAreBounded()
    {
        GrabJob job;
        GrabItem link;
        link.link = true;
        link.sourceAddress = u"http://example.org/bounded"_s;
        link.name = u"bounded"_s;
        job.items.append(link);
        GrabCommands& commands = m_agent.window().grabCommands();
        const int windows = GrabCommands::maxOpenUploadWindows;
        for (int i = 0; i <= windows; ++i)
            commands.runJob(job);
        QTRY_COMPARE_WITH_TIMEOUT(m_agent.uploadWindows.size(), windows, windowTimeoutMs);
        QCOMPARE(commands.waitingJobCount(), 1);
        // One closes: the waiting job gets its window.
        m_agent.uploadWindows.first()->reject();
        QTRY_COMPARE_WITH_TIMEOUT(m_agent.uploadWindows.size(), windows + 1, windowTimeoutMs);
        QCOMPARE(commands.waitingJobCount(), 0);
        QTRY_COMPARE(commands.openUploadWindowCount(), windows);
    }
};

CONTROL_HOST_TEST_MAIN(TestUploadWindow)
#include "tst_uploadwindow.moc"
