#pragma once

#include "agentids.h"

#include "service/uploadrun.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class LinkLabel;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPropertyAnimation;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The window of one upload job ("Uploading"): a view of the job's UploadRun, showing a row per item,
// the byte counts and the bar, and at the end the job's result. The run's reports arrive queued on the
// window's thread; the window answers the run's retry questions. Its questions never run an event loop
// of their own and block only this window. It never waits for the worker: going away, it lets go of
// the run, which answers an open question itself. Accepted only when all uploaded.
class ProgressWindow : public QDialog {
    Q_OBJECT

public:
    using enum AgentIds::Button;
    using enum AgentIds::Progress::Control;
    enum Column { NameColumn, TimeColumn, StatusColumn };
    // A row's state, kept in its name cell under Qt::UserRole.
    enum RowState { Waiting, Uploading, Uploaded, Failed };

    static constexpr int minimiseDelayMs = 5000;
    static constexpr int fadeMs = 2000;

    using TokenSource = std::function<QString()>;

    // Shows `run`, which must not have started yet: its items are read here. The run may go first
    // (then the window shows no more); `currentToken` gives the session's token for the web pages.
    ProgressWindow(UploadRun& run, TokenSource currentToken, QWidget* parent = nullptr);
    // Lets go of the run: a worker still running is cancelled by the run, never waited for here.
    ~ProgressWindow() override;

    UploadRun* run() const { return m_run; }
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
    // Whether one of the window's questions (cancel, retry) is open; the window then neither fades
    // nor minimises by itself.
    bool isAsking() const;

public Q_SLOTS:
    // The close box and Escape behave like the Cancel (later Close) button.
    void reject() override;

private:
    void followRun();
    void buildControls();
    QTreeWidget* buildItemList();
    QLayout* buildFolderLine();

    void applyStatus(const QString& text);
    void applyItem(int item, RowState state, const QString& timeText, const QString& statusText);
    void applyProgress(qint64 bytesSoFar, qint64 totalBytes);
    void askRetry();
    void retryAnswered(bool retry);
    void applyFinish(bool allUploaded, bool cancelled, const QString& finalText);
    void workerEnded(bool cancelled);

    void cancelOrClose();
    void confirmCancel();
    void cancelAnswered(bool yes);
    // Opened by the caller; deletes itself once answered. `answered` gets whether `yes` was chosen.
    QMessageBox* newQuestion(const QString& caption, const QString& text, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton yes, QMessageBox::StandardButton defaultButton,
        void (ProgressWindow::*answered)(bool));
    // Shows the question, or brings it forward: transient for this window, raised and activated.
    void showQuestion(QMessageBox* question);
    // Closes the question unanswered.
    void dropQuestion(QPointer<QMessageBox>& question);
    void closeWithResult(int result);
    void storeAutoClose();
    void startFade();
    void stopFade();
    void openFolderPage();
    void openCommunityPage();

    struct ThumbnailSource {
        QString filePath;
        QString basePath;
        bool isLink = false;
        int width = 0;
        int height = 0;
    };

    QPointer<UploadRun> m_run;
    QString m_folderId;
    QString m_folderName;
    TokenSource m_currentToken;
    QStringList m_names;
    QString m_currentName;
    QList<ThumbnailSource> m_thumbnailSources;
    qint64 m_bytesSoFar = 0;
    bool m_progressSeen = false;
    bool m_cancelled = false;
    std::optional<int> m_result;
    QTimer m_minimiseTimer;
    QPointer<QMessageBox> m_retryQuestion;
    QPointer<QMessageBox> m_cancelQuestion;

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
};
