#pragma once

#include "uploadobserver.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class LinkLabel;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPropertyAnimation;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class UploadJob;

// The window of one upload job ("Uploading"): a row per item, the byte counts and the bar, and at
// the end the job's result. The job's worker reports through UploadObserver from its own thread;
// every report is queued to the window's thread, so only the window's thread touches a widget.
// The window's result is Accepted only when every item was uploaded.
class ProgressWindow : public QDialog, public UploadObserver {
    Q_OBJECT

public:
    enum Control {
        CancelButton = 2,
        ProgressBar = 203,
        StatusLine = 204,
        ByteCounts = 205,
        AutoClose = 206,
        FolderLink = 217,
        ClickText = 218,
        ItemList = 219,
        VisitText = 220,
        Thumbnail = 241,
        ContinueMinimized = 242,
        Picture = 252,
    };
    enum Column { NameColumn, TimeColumn, StatusColumn };
    // A row's state, kept in its name cell under Qt::UserRole.
    enum RowState { Waiting, Uploading, Uploaded, Failed };

    static constexpr int minimiseDelayMs = 5000;
    static constexpr int fadeMs = 2000;

    using TokenSource = std::function<QString()>;
    using WorkerBody = std::function<void(UploadObserver&)>;

    // `job` must outlive the window; `currentToken` gives the session's token for the web pages.
    ProgressWindow(UploadJob& job, TokenSource currentToken, QWidget* parent = nullptr);
    // A worker still running is cancelled and waited for: it never reports into a window that is gone.
    ~ProgressWindow() override;

    // Runs `body` on the window's own thread, reporting into this window. Once per window; should the
    // body end without reporting the end of the job, the window ends it as failed.
    void startWorker(WorkerBody body);

    bool isFinished() const { return m_result.has_value(); }
    bool userCancelled() const { return m_cancelled; }

    static QIcon rowIcon(RowState state);
    // The progress window's pictures, compiled into the program.
    static QPixmap picture(const QString& name);
    // Truncated; a job of nothing but empty files counts as complete.
    static int percentage(qint64 bytesSoFar, qint64 totalBytes);
    // "12kb of 40kb (30%)", or in bytes for jobs below a kilobyte.
    static QString byteText(qint64 bytesSoFar, qint64 totalBytes);

    // Shows the item's thumbnail side file, else the item's own file when it is at most 100 x 100
    // (a width of 0 means unknown), else hides the box.
    void showThumbnail(int item, int width, int height);

    // UploadObserver: callable from any thread. The window's own end is still QDialog::finished(int);
    // connect to it by that name, since the report of the job's end hides it here.
    void statusChanged(const QString& text) override;
    void itemChanged(int item, ItemState state, const QString& timeText, const QString& statusText) override;
    void progressChanged(qint64 bytesSoFar, qint64 totalBytes) override;
    bool askRetry() override;
    void finished(bool allUploaded, bool cancelled, const QString& finalText) override;

public Q_SLOTS:
    // The close box and Escape behave like the Cancel (later Close) button.
    void reject() override;

private:
    void buildControls();
    QTreeWidget* buildItemList();
    QLayout* buildFolderLine();

    void applyStatus(const QString& text);
    void applyItem(int item, RowState state, const QString& timeText, const QString& statusText);
    void applyProgress(qint64 bytesSoFar, qint64 totalBytes);
    bool askRetryHere();
    void applyFinish(bool allUploaded, bool cancelled, const QString& finalText);
    void workerEnded();

    void cancelOrClose();
    void confirmCancel();
    void closeWithResult(int result);
    void storeAutoClose();
    void startFade();
    void stopFade();
    void openFolderPage();
    void openCommunityPage();
    void stopWorker();

    struct ThumbnailSource {
        QString filePath;
        QString basePath;
        bool isLink = false;
    };

    UploadJob& m_job;
    TokenSource m_currentToken;
    QStringList m_names;
    QString m_currentName;
    QList<ThumbnailSource> m_thumbnailSources;
    qint64 m_bytesSoFar = 0;
    bool m_progressSeen = false;
    bool m_cancelled = false;
    std::optional<int> m_result;
    QTimer m_minimiseTimer;

    QProgressBar* m_bar = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_bytes = nullptr;
    QCheckBox* m_autoClose = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_thumbnail = nullptr;
    LinkLabel* m_folderLink = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_minimiseButton = nullptr;
    QPropertyAnimation* m_fade = nullptr;

    std::thread m_worker;
    std::mutex m_workerMutex;
    std::condition_variable m_workerEndedSignal;
    bool m_workerEnded = false;
};
