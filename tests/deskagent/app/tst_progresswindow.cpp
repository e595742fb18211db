/*
 * Qt Test suite that drives ProgressWindow through the UploadRun it shows, feeding worker reports
 * from separate std::threads and checking rows, status line, byte counts, title, the stored
 * auto-close tick and the cancel and retry questions. initTestCase redirects the config files into
 * a temporary directory and starts a local service whose address goes into the machine hive before
 * anything reads settings; init then deletes the user hive before each test so a stored tick never
 * carries over. Most tests build a job of unreachable items with makeJob and showWindow, whose
 * window owns its run, and report by hand instead of uploading. Others start real jobs through
 * UploadJobPresenter. Question boxes run their own event loops, so polling timers (Answerer,
 * driver, closer) find the active modal box and act from inside that loop.
 */
#include "commands/uploadjobpresenter.h"
#include "core/agentsettings.h"
#include "core/folderrecord.h"
#include "core/settingsstore.h"
#include "localserviceprocess.h"
#include "service/agentstrings.h"
#include "service/connectionsettings.h"
#include "service/serviceclient.h"
#include "service/sessionstate.h"
#include "service/uploadjob.h"
#include "service/uploadrun.h"
#include "service/uploadworker.h"
#include "settings/settingshive.h"
#include "ui/linklabel.h"
#include "windows/progresswindow.h"
#include "windows/slideshowofferdialog.h"

#include "findcontrol.h"
#include "screenshot.h"
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// Registers both enums with the meta-type system so data-driven tests can carry them as QFETCH
// columns.
Q_DECLARE_METATYPE(ProgressWindow::RowState)
Q_DECLARE_METATYPE(UploadObserver::ItemState)

namespace {

// Account added to the local service and signed in only by uploadsThroughThePresenter.
const QString ann = QStringLiteral("ann@example.org");
const QString password = QStringLiteral("s3cret");
// Value name under SettingsStore::rootKey() that holds the auto-close tick; storeAutoClose and
// storedAutoClose both use it.
const QString autoCloseValue = QStringLiteral("Upload_AutoClose");

// Minimal document record in which only the name varies: "a.txt" becomes n="a.txt". makeJob and
// the presenter test both use it.
QString document(const QString& name) { return QStringLiteral("<document n=\"%1\" nm=\"0\" mi=\"0\"/>").arg(name); }

// Calls into the window from a thread of its own, the way the job's worker does.
void fromWorker(const std::function<void()>& reports)
{
    // The thread is joined before returning, so every report has been made by then, but the window
    // may not show it yet; callers therefore wait with QTRY_ macros.
    std::thread worker(reports);
    worker.join();
}

// Null when no modal widget is active or when that widget is not a QMessageBox; callers poll it
// from timers.
QMessageBox* openQuestion() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

// Clicks the way the window system does, so that a window blocked by a modal one never sees it.
void clickOnScreen(QWidget* widget)
{
    // Needs a native window handle, so the widget must already be shown.
    QWindow* window = widget->window()->windowHandle();
    // Maps the widget's centre to global coordinates and then into the top-level QWindow, which is
    // the frame QTest::mouseClick on a QWindow expects.
    const QPoint at = window->mapFromGlobal(widget->mapToGlobal(widget->rect().center()));
    // Sending the click to the QWindow instead of the widget lets Qt's modality blocking drop it,
    // as it would for a real user.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

// Answers the next question box with `answer` as soon as it is open (from inside its own event
// loop); keeps what it asked and runs `beforeAnswer` while the question is still open.
struct Answerer {
    // Filled in from the box when it is found, so the test can check the caption, the text and the
    // parent after the question is gone.
    QString caption;
    QString text;
    QWidget* owner = nullptr;
    bool asked = false;
    std::function<void()> beforeAnswer;

    // Must be called before the action that opens the question, because that action blocks inside
    // the box's exec until it is answered.
    void answerNext(QMessageBox::StandardButton answer)
    {
        // Parentless timer that polls every 10 ms; it keeps polling until a question box is
        // active.
        auto* timer = new QTimer;
        timer->setInterval(10);
        // Captures this, so the Answerer must outlive the question; every test keeps it on the
        // stack past the answer.
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, answer] {
            QMessageBox* box = openQuestion();
            // No question open yet: try again on the next tick.
            if (!box)
                return;
            asked = true;
            caption = box->windowTitle();
            text = box->text();
            owner = box->parentWidget();
            // Runs while the box is still modal, so a test can observe state mid-question; the
            // retry test uses it to see that the worker has not returned.
            if (beforeAnswer)
                beforeAnswer();
            // Scheduled before the click, so the timer is gone once control returns to the event
            // loop and never answers a later question.
            timer->deleteLater();
            // Clicking the requested standard button ends the box's exec with that answer.
            QTest::mouseClick(box->button(answer), Qt::LeftButton);
        });
        timer->start();
    }
};

}

// Test functions run in declaration order; member state such as m_session persists across them.
class TestProgressWindow : public QObject {
    Q_OBJECT

private:
    // Holds the files the environment variables point at for the whole run, so every test reads
    // the same settings.
    QTemporaryDir m_config;
    // Started once in initTestCase; its port is written into the machine settings.
    std::unique_ptr<LocalServiceProcess> m_service;
    // Signed in only by uploadsThroughThePresenter.
    SessionState m_session;
    // Never signed in; jobs built on it target "no-such-folder" and make no real upload here.
    SessionState m_signedOut;
    // Directory for source files the tests write before adding them to jobs.
    QTemporaryDir m_sources;

    // Items point under /nowhere, so no file exists; tests feed the reports themselves instead of
    // starting the job.
    std::unique_ptr<UploadJob> makeJob(const QStringList& names) const
    {
        auto job = std::make_unique<UploadJob>(QStringLiteral("no-such-folder"), m_signedOut);
        for (const QString& name : names)
            job->addItem(QStringLiteral("/nowhere/") + name, QString(), document(name), false);
        return job;
    }

    // The window owns its run here, so that the run goes right after the window has let go of it.
    static std::unique_ptr<ProgressWindow> showWindow(UploadJob& job)
    {
        // The job is passed by reference; callers declare it before the window, so the window and
        // its run are destroyed first.
        auto* run = new UploadRun(job);
        // The second argument supplies a token; a fixed value is enough because no request is
        // made.
        auto window = std::make_unique<ProgressWindow>(*run, [] { return QStringLiteral("token"); });
        // Parenting the run to the window makes the window's destruction delete it.
        run->setParent(window.get());
        window->show();
        return window;
    }

    static QTreeWidgetItem* row(ProgressWindow& window, int index)
    {
        // Row index follows the order in which makeJob added the items.
        return control<QTreeWidget>(window, ProgressWindow::ItemList)->topLevelItem(index);
    }

    static QString statusLine(ProgressWindow& window)
    {
        return control<QLabel>(window, ProgressWindow::StatusLine)->text();
    }

    static QPushButton* cancelButton(ProgressWindow& window)
    {
        return control<QPushButton>(window, ProgressWindow::CancelButton);
    }

    // QIcon has no value equality, so both icons are rendered to 16-pixel images and compared
    // pixel by pixel.
    static bool sameIcon(const QIcon& a, const QIcon& b) { return a.pixmap(16).toImage() == b.pixmap(16).toImage(); }

    static void storeAutoClose(quint32 value)
    {
        // A failing QVERIFY returns only from this helper; the calling test goes on regardless.
        QVERIFY(SettingsStore::writeSettingNumber(SettingsStore::rootKey(), autoCloseValue, value));
    }

    static quint32 storedAutoClose()
    {
        // The default differs from both 0 and 1, so a value that was never written cannot pass for
        // a stored one.
        return SettingsStore::readSettingNumber(SettingsStore::rootKey(), autoCloseValue, 99);
    }

    // Returns an empty string when the file cannot be opened or the write comes up short.
    QString writeSource(const QString& name, const QByteArray& bytes) const
    {
        QFile file(m_sources.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return file.fileName();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        QVERIFY(m_sources.isValid());
        // Set before anything reads settings, so user, machine and classes configuration all land
        // in the temporary directory.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.filePath(QStringLiteral("config"))));
        qputenv("VISTREL_MACHINE_CONF", QFile::encodeName(m_config.filePath(QStringLiteral("machine.conf"))));
        qputenv("VISTREL_CLASSES_CONF", QFile::encodeName(m_config.filePath(QStringLiteral("classes.conf"))));

        // The agent's settings point at the local service before anything reads them.
        m_service = std::make_unique<LocalServiceProcess>();
        // Uses the service's start error as the failure message.
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->startError()));
        SettingsHive machine(SettingsHive::Hive::Machine);
        // Root key plus a ServiceAddress subkey: its default text value holds the host and its
        // Port value the number.
        const QString serviceKey = SettingsStore::rootKey() + QStringLiteral("\\ServiceAddress");
        QVERIFY(machine.setText(serviceKey, QString(), QStringLiteral("127.0.0.1")));
        QVERIFY(machine.setNumber(serviceKey, QStringLiteral("Port"), quint32(m_service->port())));
        // AgentSettings must derive the same base address the service reports before any client is
        // built.
        QCOMPARE(AgentSettings::instance().serviceBaseAddress(), m_service->baseAddress());
    }

    // Removing the user hive gives each test a fresh auto-close setting; the machine hive with the
    // service address stays.
    void init() { QFile::remove(SettingsHive::filePath(SettingsHive::Hive::User)); }

    void startsWithOneWaitingRowPerItem()
    {
        const auto job = makeJob({ QStringLiteral("a.txt"), QStringLiteral("b.txt") });
        const auto window = showWindow(*job);
        // One row per item, in the order given to makeJob.
        QCOMPARE(control<QTreeWidget>(*window, ProgressWindow::ItemList)->topLevelItemCount(), 2);
        QCOMPARE(row(*window, 1)->text(ProgressWindow::NameColumn), QStringLiteral("b.txt"));
        // Every row starts with the Waiting icon in column 0.
        QVERIFY(sameIcon(row(*window, 1)->icon(0), ProgressWindow::rowIcon(ProgressWindow::Waiting)));
        QCOMPARE(statusLine(*window), QStringLiteral("Preparing..."));
        QCOMPARE(control<LinkLabel>(*window, ProgressWindow::FolderLink)->text(), QStringLiteral("Folder"));
        // Nothing is stored after init, so the tick starts off.
        QVERIFY(!control<QCheckBox>(*window, ProgressWindow::AutoClose)->isChecked());
        saveScreenshot(*window, QStringLiteral("progresswindow-start"));
    }

    // Each row is one report for item 1, with the state the window should record under
    // Qt::UserRole in column 0.
    void rowsFollowTheWorker_data()
    {
        QTest::addColumn<UploadObserver::ItemState>("state");
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<ProgressWindow::RowState>("rowState");
        using S = UploadObserver::ItemState;
        QTest::newRow("uploading") << S::Uploading << QString() << QStringLiteral("Uploading")
                                   << ProgressWindow::Uploading;
        // Uses durationText itself, so the row expects exactly what the worker would format.
        QTest::newRow("half a second") << S::Uploaded << UploadWorker::durationText(500)
                                       << QStringLiteral("Uploaded Successfully") << ProgressWindow::Uploaded;
        QTest::newRow("45 seconds") << S::Uploaded << UploadWorker::durationText(45000)
                                    << QStringLiteral("Uploaded Successfully") << ProgressWindow::Uploaded;
        QTest::newRow("two hours") << S::Uploaded << UploadWorker::durationText(2 * 3600000 + 5000)
                                   << QStringLiteral("Uploaded Successfully") << ProgressWindow::Uploaded;
        QTest::newRow("failed") << S::Failed << QString() << QStringLiteral("The folder is full")
                                << ProgressWindow::Failed;
    }

    void rowsFollowTheWorker()
    {
        QFETCH(UploadObserver::ItemState, state);
        QFETCH(QString, timeText);
        QFETCH(QString, statusText);
        QFETCH(ProgressWindow::RowState, rowState);
        const auto job = makeJob({ QStringLiteral("a.txt"), QStringLiteral("b.txt") });
        const auto window = showWindow(*job);
        // itemChanged reaches the window from a foreign thread, as the worker's reports do.
        fromWorker([&] { window->run()->itemChanged(1, state, timeText, statusText); });
        // QTRY because the row changes only once the window handles the report; the row state sits
        // in Qt::UserRole of column 0.
        QTRY_COMPARE(row(*window, 1)->data(0, Qt::UserRole).toInt(), int(rowState));
        QVERIFY(sameIcon(row(*window, 1)->icon(0), ProgressWindow::rowIcon(rowState)));
        QVERIFY(!sameIcon(row(*window, 1)->icon(0), ProgressWindow::rowIcon(ProgressWindow::Waiting)));
        QCOMPARE(row(*window, 1)->text(ProgressWindow::TimeColumn), timeText);
        QCOMPARE(row(*window, 1)->text(ProgressWindow::StatusColumn), statusText);
        // Row 0 got no report and must stay Waiting.
        QCOMPARE(row(*window, 0)->data(0, Qt::UserRole).toInt(), int(ProgressWindow::Waiting));
    }

    // A picture small enough to be its own thumbnail is shown while it uploads; the size comes from
    // the item's document record. A larger picture without side files shows nothing.
    void smallPictureIsShownWhileUploading_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("shown");
        QTest::newRow("small picture") << QSize(60, 40) << true;
        QTest::newRow("larger than a thumbnail") << QSize(300, 200) << false;
    }

    void smallPictureIsShownWhileUploading()
    {
        QFETCH(QSize, size);
        QFETCH(bool, shown);
        // Solid-colour picture of the row's size, saved as JPEG in the sources directory.
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor(200, 60, 40));
        const QString path = m_sources.filePath(QStringLiteral("small.jpg"));
        QVERIFY(picture.save(path, "JPG"));
        UploadJob job(QStringLiteral("no-such-folder"), m_signedOut);
        // The record's w and h match the picture; the window reads the size from the record.
        job.addItem(path, QString(),
            QStringLiteral("<document n=\"small.jpg\" w=\"%1\" h=\"%2\" nm=\"0\" mi=\"0\"/>")
                .arg(size.width())
                .arg(size.height()),
            false);
        const auto window = showWindow(job);
        fromWorker([&] { window->run()->itemChanged(0, UploadObserver::ItemState::Uploading, QString(), QString()); });
        QLabel* thumbnail = control<QLabel>(*window, ProgressWindow::Thumbnail);
        // Waits for the row change first, so the thumbnail has been handled by the same report.
        QTRY_COMPARE(row(*window, 0)->data(0, Qt::UserRole).toInt(), int(ProgressWindow::Uploading));
        QCOMPARE(thumbnail->isVisible(), shown);
        if (shown) {
            // Shown at its own size, unscaled: a 60x40 picture stays 60x40.
            QCOMPARE(thumbnail->pixmap().size(), size);
            saveScreenshot(*window, QStringLiteral("progresswindow-small-picture"));
        }
    }

    void durationTextsReadAsTheUserSeesThem_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        // 500 ms reads "0.5 Seconds"; 7,205,000 ms (two hours and five seconds) reads "Above 2
        // Hour(s)".
        QTest::newRow("half a second") << qint64(500) << QStringLiteral("0.5 Seconds");
        QTest::newRow("45 seconds") << qint64(45000) << QStringLiteral("45 Seconds");
        QTest::newRow("two hours") << qint64(2 * 3600000 + 5000) << QStringLiteral("Above 2 Hour(s)");
    }

    void durationTextsReadAsTheUserSeesThem()
    {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, text);
        const auto job = makeJob({ QStringLiteral("a.txt") });
        const auto window = showWindow(*job);
        fromWorker([&] {
            window->run()->itemChanged(0, UploadObserver::ItemState::Uploaded, UploadWorker::durationText(milliseconds),
                QStringLiteral("Uploaded Successfully"));
        });
        QTRY_COMPARE(row(*window, 0)->text(ProgressWindow::TimeColumn), text);
    }

    void byteCountsAndTitle_data()
    {
        QTest::addColumn<qint64>("bytesSoFar");
        QTest::addColumn<qint64>("totalBytes");
        QTest::addColumn<QString>("byteText");
        QTest::addColumn<int>("percent");
        // Below 1024 bytes the counts stay in bytes: 250 of 1000 is 25%.
        QTest::newRow("below a kilobyte")
            << qint64(250) << qint64(1000) << QStringLiteral("250 bytes of 1000 bytes (25%)") << 25;
        QTest::newRow("kilobytes") << qint64(1024) << qint64(2048) << QStringLiteral("1kb of 2kb (50%)") << 50;
        // Kilobytes are truncated, not rounded: 3333/1024 = 3.25 gives 3kb, 10000/1024 = 9.77
        // gives 9kb, and 3333*100/10000 = 33.33 gives 33%.
        QTest::newRow("truncated") << qint64(3333) << qint64(10000) << QStringLiteral("3kb of 9kb (33%)") << 33;
        // A total of zero reads as 100% done, with no division by zero.
        QTest::newRow("only empty files")
            << qint64(0) << qint64(0) << QStringLiteral("0 bytes of 0 bytes (100%)") << 100;
        // Counts above 2^32 must not wrap: 4000000000/1024 = 3906250kb, 5000000000/1024 =
        // 4882812.5 truncated to 4882812kb, 80%.
        QTest::newRow("beyond 32 bits") << qint64(4000000000) << qint64(5000000000)
                                        << QStringLiteral("3906250kb of 4882812kb (80%)") << 80;
    }

    void byteCountsAndTitle()
    {
        QFETCH(qint64, bytesSoFar);
        QFETCH(qint64, totalBytes);
        QFETCH(QString, byteText);
        QFETCH(int, percent);
        // The second item has a distinct name so the title shows which item is uploading.
        const auto job = makeJob({ QStringLiteral("a.txt"), QStringLiteral("Trip notes.htm") });
        const auto window = showWindow(*job);
        fromWorker([&] {
            // Item 1 is marked uploading first, so the title names "Trip notes.htm" and not the
            // first item.
            window->run()->itemChanged(1, UploadObserver::ItemState::Uploading, QString(), QStringLiteral("Uploading"));
            window->run()->progressChanged(bytesSoFar, totalBytes);
        });
        QTRY_COMPARE(control<QLabel>(*window, ProgressWindow::ByteCounts)->text(), byteText);
        QCOMPARE(control<QProgressBar>(*window, ProgressWindow::ProgressBar)->value(), percent);
        // Title reads percent then the uploading item's name, e.g. "25% Uploaded - Trip
        // notes.htm".
        QCOMPARE(window->windowTitle(), QStringLiteral("%1% Uploaded - Trip notes.htm").arg(percent));
    }

    void statusLineFollowsTheWorker()
    {
        const auto job = makeJob({ QStringLiteral("a.txt") });
        const auto window = showWindow(*job);
        // The worker's text is shown unchanged, spelling included.
        fromWorker([&] { window->run()->statusChanged(QStringLiteral("Queing a.txt")); });
        QTRY_COMPARE(statusLine(*window), QStringLiteral("Queing a.txt"));
    }

    // Stored, all uploaded, tick before closing, closes at once, result, stored afterwards.
    void endOfTheJob_data()
    {
        QTest::addColumn<quint32>("storedBefore");
        QTest::addColumn<bool>("allUploaded");
        QTest::addColumn<bool>("tickBeforeClose");
        QTest::addColumn<bool>("closesAtOnce");
        QTest::addColumn<QString>("finalText");
        QTest::addColumn<int>("result");
        QTest::addColumn<quint32>("storedAfter");
        const QString allDone = QStringLiteral("All 2 files were uploaded successfully");
        const QString oneFailed = QStringLiteral("1 file(s) were uploaded successfully. 1 failed");
        // Tick stored and all uploaded: the window closes by itself as Accepted and the stored
        // value stays 1.
        QTest::newRow("ticked, all uploaded") << 1u << true << true << true << allDone << int(QDialog::Accepted) << 1u;
        // A failure keeps the window open despite the tick; closing it gives Rejected.
        QTest::newRow("ticked, one failed")
            << 1u << false << true << false << oneFailed << int(QDialog::Rejected) << 1u;
        QTest::newRow("unticked, all uploaded")
            << 0u << true << false << false << allDone << int(QDialog::Accepted) << 0u;
        // The tick set at the end is what gets stored: 0 before, 1 after.
        QTest::newRow("ticked by the user at the end")
            << 0u << true << true << false << allDone << int(QDialog::Accepted) << 1u;
        QTest::newRow("unticked, one failed")
            << 0u << false << false << false << oneFailed << int(QDialog::Rejected) << 0u;
    }

    void endOfTheJob()
    {
        QFETCH(quint32, storedBefore);
        QFETCH(bool, allUploaded);
        QFETCH(bool, tickBeforeClose);
        QFETCH(bool, closesAtOnce);
        QFETCH(QString, finalText);
        QFETCH(int, result);
        QFETCH(quint32, storedAfter);
        storeAutoClose(storedBefore);
        const auto job = makeJob({ QStringLiteral("a.txt"), QStringLiteral("b.txt") });
        const auto window = showWindow(*job);
        // Records each finished(int) so the dialog result can be read from its first argument.
        QSignalSpy closed(window.get(), &QDialog::finished);
        QCOMPARE(control<QCheckBox>(*window, ProgressWindow::AutoClose)->isChecked(), storedBefore != 0);
        // The second argument carries the cancel flag in cancelAsksFirst; false here means not
        // cancelled.
        fromWorker([&] { window->run()->finished(allUploaded, false, finalText); });
        QTRY_VERIFY(window->isFinished());
        if (closesAtOnce) {
            QCOMPARE(closed.count(), 1);
        } else {
            QCOMPARE(closed.count(), 0);
            QVERIFY(window->isVisible());
            QCOMPARE(statusLine(*window), finalText);
            QCOMPARE(window->windowTitle(), finalText);
            // Once finished the Cancel button turns into Close.
            QCOMPARE(cancelButton(*window)->text(), QStringLiteral("Close"));
            QVERIFY(!control<QPushButton>(*window, ProgressWindow::ContinueMinimized)->isVisible());
            // The progress bar stays visible only when something failed.
            QCOMPARE(control<QProgressBar>(*window, ProgressWindow::ProgressBar)->isVisible(), !allUploaded);
            // The tick state at closing decides the stored value checked at the end.
            control<QCheckBox>(*window, ProgressWindow::AutoClose)->setChecked(tickBeforeClose);
            // After the end, this button closes without asking.
            QTest::mouseClick(cancelButton(*window), Qt::LeftButton);
            QCOMPARE(closed.count(), 1);
        }
        // First emission, first argument: the dialog result code.
        QCOMPARE(closed.first().first().toInt(), result);
        QVERIFY(!window->isVisible());
        QCOMPARE(storedAutoClose(), storedAfter);
    }

    void cancelAsksFirst_data()
    {
        // closeBox picks window->close() over clicking the Cancel button; both must ask the same
        // question.
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("button, no") << false << QMessageBox::No;
        QTest::newRow("button, yes") << false << QMessageBox::Yes;
        QTest::newRow("close box, no") << true << QMessageBox::No;
        QTest::newRow("close box, yes") << true << QMessageBox::Yes;
    }

    void cancelAsksFirst()
    {
        QFETCH(bool, closeBox);
        QFETCH(QMessageBox::StandardButton, answer);
        const bool yes = answer == QMessageBox::Yes;
        const auto job = makeJob({ QStringLiteral("a.txt"), QStringLiteral("b.txt") });
        const auto window = showWindow(*job);
        QSignalSpy closed(window.get(), &QDialog::finished);
        // Puts the window mid-upload, so cancelling has to ask.
        fromWorker([&] { window->run()->statusChanged(QStringLiteral("Uploading a.txt")); });
        QTRY_COMPARE(statusLine(*window), QStringLiteral("Uploading a.txt"));

        // Armed before the click because the click opens a modal question and blocks until it is
        // answered.
        Answerer answerer;
        answerer.answerNext(answer);
        if (closeBox)
            window->close();
        else
            QTest::mouseClick(cancelButton(*window), Qt::LeftButton);
        QTRY_VERIFY(answerer.asked);
        QCOMPARE(answerer.caption, QStringLiteral("Cancel Upload"));
        QCOMPARE(answerer.text, QStringLiteral("Are you sure you would like to cancel this upload?"));
        // The window stays either way; only Yes sets the job's cancel flag, disables Cancel and
        // shows the cancel notice.
        QVERIFY(window->isVisible());
        QCOMPARE(closed.count(), 0);
        QCOMPARE(job->cancelFlag().load(), yes);
        QCOMPARE(cancelButton(*window)->isEnabled(), !yes);
        QCOMPARE(statusLine(*window), yes ? QStringLiteral("Upload Canceled") : QStringLiteral("Uploading a.txt"));

        // What the worker still says does not replace the cancel notice; its end closes the window at once.
        fromWorker([&] {
            window->run()->statusChanged(QStringLiteral("Starting Upload"));
            window->run()->itemChanged(
                0, UploadObserver::ItemState::Failed, QString(), QStringLiteral("Upload Failed"));
            window->run()->itemChanged(
                1, UploadObserver::ItemState::Failed, QString(), QStringLiteral("Upload Failed"));
            // Passes the cancel flag as the worker would: after Yes, the end closes the window at
            // once as Rejected although the tick is off.
            window->run()->finished(
                false, job->cancelFlag(), QStringLiteral("0 file(s) were uploaded successfully. 2 failed"));
        });
        QTRY_VERIFY(window->isFinished());
        QCOMPARE(closed.count(), yes ? 1 : 0);
        if (yes)
            QCOMPARE(closed.first().first().toInt(), int(QDialog::Rejected));
        else
            QCOMPARE(statusLine(*window), QStringLiteral("0 file(s) were uploaded successfully. 2 failed"));
    }

    void retryQuestionHoldsTheWorker_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("retry") << QMessageBox::Retry;
        QTest::newRow("cancel") << QMessageBox::Cancel;
    }

    void retryQuestionHoldsTheWorker()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        const auto job = makeJob({ QStringLiteral("a.txt") });
        const auto window = showWindow(*job);
        // Atomic because the worker thread writes it while the GUI thread and the timer read it.
        std::atomic<bool> answered = false;
        // Starts true so the test fails if beforeAnswer never runs.
        bool answeredWhileAsking = true;
        bool retry = false;
        Answerer answerer;
        // Records whether askRetry had already returned while the question was still open.
        answerer.beforeAnswer = [&] { answeredWhileAsking = answered; };
        answerer.answerNext(answer);
        // askRetry blocks the worker until the question on the GUI thread is answered; the join
        // waits until QTRY, which runs the event loop, has seen it return.
        std::thread worker([&] {
            retry = window->run()->askRetry();
            answered = true;
        });
        QTRY_VERIFY(answered);
        worker.join();
        QVERIFY(answerer.asked);
        // The worker was still waiting while the question was open.
        QVERIFY(!answeredWhileAsking);
        QCOMPARE(answerer.caption, QStringLiteral("Upload Error"));
        QCOMPARE(answerer.text, AgentStrings::text(AgentStrings::UploadErrorRetry));
        // The question belongs to the progress window.
        QCOMPARE(answerer.owner, window.get());
        // Retry answers true, Cancel false.
        QCOMPARE(retry, answer == QMessageBox::Retry);
    }

    // The job ending while the cancel question is open closes the question, and with "Close when
    // finished" ticked the window too, which its owner then deletes.
    void endOfTheJobClosesTheCancelQuestion_data()
    {
        QTest::addColumn<bool>("allUploaded");
        QTest::newRow("all uploaded, the window goes") << true;
        QTest::newRow("one failed, the window stays") << false;
    }

    void endOfTheJobClosesTheCancelQuestion()
    {
        QFETCH(bool, allUploaded);
        // Tick stored, so an all-uploaded end closes the window.
        storeAutoClose(1);
        const QString finalText = allUploaded ? QStringLiteral("All 1 files were uploaded successfully")
                                              : QStringLiteral("0 file(s) were uploaded successfully. 1 failed");
        const auto job = makeJob({ QStringLiteral("a.txt") });
        // Built by hand instead of showWindow so a QPointer can see the window being deleted.
        auto* run = new UploadRun(*job);
        QPointer<ProgressWindow> window = new ProgressWindow(*run, [] { return QString(); });
        run->setParent(window);
        // Deletes a window still alive when the test leaves; once deleted the QPointer is null and
        // the delete does nothing.
        const auto cleanUp = qScopeGuard([&window] { delete window.data(); });
        // Let go on closing, the way the presenter lets go of its windows.
        connect(window, &QDialog::finished, window, &QObject::deleteLater);
        QSignalSpy closed(window.data(), &QDialog::finished);
        window->show();

        // Ends the job as soon as the question is open; answers "No" only if the question outlives
        // the end by far, so that a question left open fails the test instead of hanging it.
        QPointer<QMessageBox> question;
        QString caption;
        bool ended = false;
        // Counts 10 ms ticks after the end; 200 of them give the question about two seconds to
        // close by itself.
        int ticksAfterEnd = 0;
        bool answeredByTest = false;
        QTimer driver;
        driver.setInterval(10);
        connect(&driver, &QTimer::timeout, &driver, [&] {
            if (!ended) {
                question = openQuestion();
                if (question) {
                    caption = question->windowTitle();
                    ended = true;
                    // Runs from inside the question's event loop, since the timer fires there
                    // while the box is open.
                    fromWorker([&] { run->finished(allUploaded, false, finalText); });
                }
            } else if (question && ++ticksAfterEnd > 200) {
                answeredByTest = true;
                driver.stop();
                QTest::mouseClick(question->button(QMessageBox::No), Qt::LeftButton);
            }
        });
        driver.start();
        QTest::mouseClick(cancelButton(*window), Qt::LeftButton);
        QTRY_VERIFY(ended);
        QCOMPARE(caption, QStringLiteral("Cancel Upload"));
        // The end of the job must have closed and deleted the question without the test answering
        // it.
        QTRY_VERIFY(!question);
        QVERIFY(!answeredByTest);
        // A question closed by the job's end counts neither as Yes nor as a cancel.
        QVERIFY(!job->cancelFlag());
        if (allUploaded) {
            // Deleted through the deleteLater connection, so the QPointer goes null.
            QTRY_VERIFY(!window);
            QCOMPARE(closed.count(), 1);
            QCOMPARE(closed.first().first().toInt(), int(QDialog::Accepted));
        } else {
            QVERIFY(window->isVisible());
            QCOMPARE(closed.count(), 0);
            QCOMPARE(statusLine(*window), finalText);
            // No modal question is left behind.
            QVERIFY(!QApplication::activeModalWidget());
        }
    }

    // The agent closing down deletes a window whose retry question is open: the worker gets "Cancel"
    // and the question goes with the window.
    void windowGoingAwayAnswersTheRetryQuestion()
    {
        const auto job = makeJob({ QStringLiteral("a.txt") });
        // The run lives on the stack here and is not owned by the window, so it survives the
        // window's deletion.
        UploadRun run(*job);
        QPointer<ProgressWindow> window = new ProgressWindow(run, [] { return QString(); });
        const auto cleanUp = qScopeGuard([&window] { delete window.data(); });
        window->show();
        QPointer<QMessageBox> question;
        QTimer closer;
        closer.setInterval(10);
        // Deletes the window from inside its own question's event loop while the worker waits in
        // askRetry.
        connect(&closer, &QTimer::timeout, &closer, [&] {
            question = openQuestion();
            if (!question)
                return;
            closer.stop();
            delete window.data();
        });
        closer.start();
        // Stays -1 until the worker's askRetry returns.
        std::atomic<int> answer = -1;
        std::thread worker([&] { answer = run.askRetry() ? 1 : 0; });
        // Runs on every exit, also when a QTRY fails early: detaches the run from its view before
        // joining the worker.
        const auto joinWorker = qScopeGuard([&] {
            run.detachView();
            worker.join();
        });
        // 0 means askRetry returned false, the Cancel answer.
        QTRY_COMPARE(answer.load(), 0);
        QVERIFY(!window);
        QTRY_VERIFY(!question);
    }

    // Jobs side by side: no progress window blocks another one or the agent's other windows, also
    // once minimised; and none belongs to another window that could take it along when closed.
    void progressWindowsLeaveOtherWindowsUsable()
    {
        const auto first = makeJob({ QStringLiteral("a.txt") });
        const auto second = makeJob({ QStringLiteral("b.txt") });
        // Plain button window whose counted clicks show whether the progress windows block it.
        QPushButton agentWindow(QStringLiteral("Agent"));
        QSignalSpy agentClicks(&agentWindow, &QPushButton::clicked);
        agentWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&agentWindow));

        // Uses the signed-out session; the test then waits until both windows report the job
        // finished.
        UploadJobPresenter presenter(m_signedOut);
        QSignalSpy opened(&presenter, &UploadJobPresenter::windowOpened);
        // windowOpened carries each ProgressWindow the presenter shows.
        QVERIFY(first->start(presenter.runner()));
        QTRY_COMPARE(opened.count(), 1);
        QVERIFY(second->start(presenter.runner()));
        QTRY_COMPARE(opened.count(), 2);
        // QPointers detect the moment the presenter deletes a window.
        QPointer<ProgressWindow> firstWindow = opened.at(0).first().value<ProgressWindow*>();
        QPointer<ProgressWindow> secondWindow = opened.at(1).first().value<ProgressWindow*>();
        QTRY_VERIFY(firstWindow->isFinished() && secondWindow->isFinished());
        QVERIFY(QTest::qWaitForWindowExposed(firstWindow));
        QVERIFY(QTest::qWaitForWindowExposed(secondWindow));
        auto* firstTick = control<QCheckBox>(*firstWindow, ProgressWindow::AutoClose);
        // A click reaches this window although another progress window is open.
        clickOnScreen(firstTick);
        QVERIFY(firstTick->isChecked());
        // The other window still takes clicks with both progress windows open.
        clickOnScreen(&agentWindow);
        QCOMPARE(agentClicks.count(), 1);
        secondWindow->showMinimized();
        // Minimised too, the second window must leave the agent window usable.
        QTRY_VERIFY(secondWindow->isMinimized());
        clickOnScreen(&agentWindow);
        QCOMPARE(agentClicks.count(), 2);
        for (ProgressWindow* window : { firstWindow.data(), secondWindow.data() }) {
            QVERIFY(!window->isModal());
            QCOMPARE(window->windowModality(), Qt::NonModal);
            // No parent, so closing any other window cannot take it along.
            QVERIFY(!window->parent());
        }

        agentWindow.close();
        // Closing the agent window leaves both progress windows alive.
        QVERIFY(firstWindow && secondWindow);
        // After the end this button closes; the presenter deletes the first window while the
        // second stays.
        clickOnScreen(cancelButton(*firstWindow));
        QTRY_VERIFY(!firstWindow);
        QVERIFY(secondWindow);
    }

    // A worker that stops without reporting the end must not leave the window waiting for it.
    void workerThatStopsSilentlyEndsTheJob()
    {
        const auto job = makeJob({ QStringLiteral("a.txt") });
        const auto window = showWindow(*job);
        // The worker returns after a single report without calling finished; the run has to end
        // the job itself.
        window->run()->start([](UploadObserver& observer) {
            observer.itemChanged(0, UploadObserver::ItemState::Uploading, QString(), QStringLiteral("Uploading"));
        });
        QTRY_VERIFY(window->isFinished());
        QVERIFY(window->isVisible());
        // Such an end reads "Upload Failed" and leaves an enabled Close button.
        QCOMPARE(statusLine(*window), QStringLiteral("Upload Failed"));
        QCOMPARE(cancelButton(*window)->text(), QStringLiteral("Close"));
        QVERIFY(cancelButton(*window)->isEnabled());
    }

    // Closing the window under a worker that waits for an answer: the worker is let go with "Cancel"
    // and the job is cancelled, without the window waiting for the worker's end.
    void windowGoingAwayLetsTheWorkerGo()
    {
        const auto job = makeJob({ QStringLiteral("a.txt") });
        UploadRun run(*job);
        // Never shown; held by unique_ptr so reset destroys it directly.
        auto window = std::make_unique<ProgressWindow>(run, [] { return QString(); });
        std::atomic<bool> asking = false;
        std::atomic<bool> mayEnd = false;
        std::atomic<int> answer = -1;
        // Blocks in askRetry, then spins until mayEnd, so the worker still runs after it got its
        // answer.
        run.start([&](UploadObserver& observer) {
            asking = true;
            answer = observer.askRetry() ? 1 : 0;
            while (!mayEnd)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        // Waits without processing events, so the question can never be delivered before the
        // window is destroyed.
        while (!asking)
            std::this_thread::yield();
        window.reset(); // without delivering the question, while the worker still runs
        QTRY_COMPARE(answer.load(), 0);
        // The Cancel given to the worker also cancels the job.
        QVERIFY(job->cancelFlag());
        // The worker is still looping, so the window's deletion did not wait for its end.
        QVERIFY(!run.hasEnded());
        mayEnd = true;
        // waitEnded with a 5000 ms limit.
        QVERIFY(run.waitEnded(5000));
    }

    void continueMinimizedSlipsAway()
    {
        const auto job = makeJob({ QStringLiteral("a.txt") });
        const auto window = showWindow(*job);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::mouseClick(control<QPushButton>(*window, ProgressWindow::ContinueMinimized), Qt::LeftButton);
        // The 10 s limit leaves room for the window's delay before it slips away.
        QTRY_VERIFY_WITH_TIMEOUT(window->isMinimized(), 10000);
        // Opacity is back to 1.0 once minimised.
        QCOMPARE(window->windowOpacity(), 1.0);
        // The end brings it back.
        fromWorker([&] { window->run()->finished(false, false, QStringLiteral("Upload Failed - a.txt")); });
        QTRY_VERIFY(!window->isMinimized());
    }

    void statusColumnIsNeverCut()
    {
        // A long name that would otherwise claim the width from the other columns.
        const auto job = makeJob({ QStringLiteral("a rather long document name that would take all the width.txt") });
        const auto window = showWindow(*job);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QString status = QStringLiteral("Uploaded Successfully");
        fromWorker([&] {
            window->run()->itemChanged(0, UploadObserver::ItemState::Uploaded, QStringLiteral("12 Seconds"), status);
        });
        QTRY_COMPARE(row(*window, 0)->text(ProgressWindow::StatusColumn), status);
        auto* list = control<QTreeWidget>(*window, ProgressWindow::ItemList);
        QHeaderView* header = list->header();
        // Right edge of the status section in viewport coordinates.
        const auto statusEnd = [&] {
            return header->sectionViewportPosition(ProgressWindow::StatusColumn)
                + header->sectionSize(ProgressWindow::StatusColumn);
        };
        // The section must be at least as wide as the status text in the list's font.
        QTRY_VERIFY(header->sectionSize(ProgressWindow::StatusColumn) >= list->fontMetrics().horizontalAdvance(status));
        // The status section must end inside the viewport.
        QVERIFY(statusEnd() <= list->viewport()->width());
        // The columns fill the list, also once the window grows.
        QCOMPARE(header->length(), list->viewport()->width());
        // Growing the window by 200 px must let the columns follow.
        window->resize(window->width() + 200, window->height());
        QTRY_COMPARE(header->length(), list->viewport()->width());
        saveScreenshot(*window, QStringLiteral("progress-status-column"));
    }

    // Maximised, the close box asks, and the user reads the question past the time the window would
    // slip away: neither the window nor its question fades or minimises, and once answered the window
    // takes input again (a window minimised under its own modal question never could).
    void openQuestionKeepsTheWindowInView()
    {
        const auto job = makeJob({ QStringLiteral("a.txt") });
        const auto window = showWindow(*job);
        window->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        fromWorker([&] { window->run()->progressChanged(10, 1000); }); // the minimise timer starts
        // The close box opens the cancel question.
        window->close();
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(question->windowHandle());
        // The question is transient for the window, so the window system keeps them together.
        QCOMPARE(question->windowHandle()->transientParent(), window->windowHandle());

        // Waits past the minimise delay and the fade plus 500 ms.
        QTest::qWait(ProgressWindow::minimiseDelayMs + ProgressWindow::fadeMs + 500);
        QVERIFY(!window->isMinimized());
        QCOMPARE(window->windowOpacity(), 1.0);
        QVERIFY(question->isVisible());

        // Restores the window from maximised before answering.
        window->showNormal();
        QTest::mouseClick(question->button(QMessageBox::No), Qt::LeftButton);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // No leaves the cancel flag unset.
        QVERIFY(!job->cancelFlag().load());
        QVERIFY(window->isVisible() && !window->isMinimized());
    }

    void uploadsThroughThePresenter()
    {
        // Registers the account on the local service before signing in.
        QVERIFY(m_service->addUser(ann, password));
        const ConnectionSettings connection = ConnectionSettings::fromAgentSettings(AgentSettings::instance());
        ServiceClient signIn(connection, [] { return QString(); });
        QVERIFY2(signIn.login(ann, password, {}, {}), qPrintable(signIn.lastError()));
        // Takes over the signed-in client's session.
        m_session.applyRefresh(signIn);
        QVERIFY(m_session.isSignedIn());
        // The token is read from the session at each request.
        ServiceClient creator(connection, [this] { return m_session.token(); });
        FolderRecord folder;
        folder.name = QStringLiteral("Trip");
        folder.webAddress = QStringLiteral("trip-pictures");
        // The job below targets folder.uuid once this call has succeeded.
        QVERIFY2(creator.createNewFolder(folder), qPrintable(creator.lastError()));
        m_session.addFolder(folder);

        UploadJob job(folder.uuid, m_session);
        job.addItem(writeSource(QStringLiteral("beach.png"), QByteArray(3000, 'p')), QString(),
            document(QStringLiteral("beach.png")), false);
        job.addItem(
            writeSource(QStringLiteral("notes.txt"), "notes"), QString(), document(QStringLiteral("notes.txt")), false);

        UploadJobPresenter presenter(m_session);
        QSignalSpy opened(&presenter, &UploadJobPresenter::windowOpened);
        QSignalSpy offered(&presenter, &UploadJobPresenter::slideshowOffered);
        QVERIFY(job.start(presenter.runner()));
        QTRY_COMPARE(opened.count(), 1);
        auto* window = opened.first().first().value<ProgressWindow*>();
        QCOMPARE(control<LinkLabel>(*window, ProgressWindow::FolderLink)->text(), QStringLiteral("Trip"));
        const QString finalText = QStringLiteral("All 2 files were uploaded successfully");
        // Allows 30 s for the real upload to end.
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window), finalText, 30000);
        QCOMPARE(window->windowTitle(), finalText);
        QCOMPARE(row(*window, 0)->data(0, Qt::UserRole).toInt(), int(ProgressWindow::Uploaded));
        QCOMPARE(row(*window, 1)->data(0, Qt::UserRole).toInt(), int(ProgressWindow::Uploaded));
        QVERIFY(!window->isModal());
        // The job's thread ends with its upload, not with the window that shows the outcome.
        QTRY_VERIFY(job.waitEnded(0));
        QCOMPARE(job.sentBytes(), qint64(3005));

        // Closing after an upload with an image leads the presenter to offer a slideshow.
        QTest::mouseClick(cancelButton(*window), Qt::LeftButton);
        QTRY_COMPARE(offered.count(), 1);
        auto* offer = offered.first().first().value<SlideshowOfferDialog*>();
        QCOMPARE(offer->windowTitle(), QStringLiteral("Create Slideshow"));
        QCOMPARE(control<QLabel>(*offer, SlideshowOfferDialog::Question)->text(),
            QStringLiteral("Create a slideshow from the images you just uploaded?"));
        // Dismisses the offer; it must hide afterwards.
        QTest::mouseClick(control<QPushButton>(*offer, SlideshowOfferDialog::CancelButton), Qt::LeftButton);
        QTRY_VERIFY(!offer->isVisible());
    }

    // A job thread never outlives the presenter by waiting for it: one not shown yet ends unshown,
    // one whose window is open ends once that window and its worker are gone.
    void jobEndsWithThePresenter_data()
    {
        QTest::addColumn<bool>("windowOpen");
        QTest::newRow("before its window opened") << false;
        QTest::newRow("while its window is open") << true;
    }

    void jobEndsWithThePresenter()
    {
        QFETCH(bool, windowOpen);
        // The job outlives the presenter's scope.
        const auto job = makeJob({ QStringLiteral("a.txt") });
        {
            // The presenter is destroyed at the end of this block.
            UploadJobPresenter presenter(m_signedOut);
            QSignalSpy opened(&presenter, &UploadJobPresenter::windowOpened);
            QVERIFY(job->start(presenter.runner()));
            // Without this wait the presenter may go before the window has opened.
            if (windowOpen)
                QTRY_COMPARE(opened.count(), 1);
        }
        // The job's thread must end once the presenter is gone.
        QTRY_VERIFY(job->waitEnded(0));
        const QWidgetList windows = QApplication::topLevelWidgets();
        // No ProgressWindow may remain among the top-level widgets.
        QVERIFY(std::none_of(windows.cbegin(), windows.cend(),
            [](QWidget* widget) { return qobject_cast<ProgressWindow*>(widget) != nullptr; }));
    }
};

// Creates the QApplication and runs the private slots as test functions, in order.
QTEST_MAIN(TestProgressWindow)
#include "tst_progresswindow.moc"
