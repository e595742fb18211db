#pragma once

// The grabs that need the desktop: the pickers, the tools they start, and the windows of a grab job
// (the copyright notice, then the upload window). Windows are children of the given parent, modal
// without nested event loops of their own (the hosted upload list asks its picture and Word questions
// with one, while the window is made), so a bus call that waits for one is answered when it closes
// (see Done).
// GUI thread; owns its launcher and the spare upload window.
#include "commands/filepicker.h"
#include "service/grabjob.h"
#include "service/toollauncher.h"
#include "windows/uploadwindowreserve.h"

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>

class GrabRequests;
class UploadWindow;

class GrabCommands : public QObject {
    Q_OBJECT

public:
    // Reports the end of a grab that waited for the user: an empty text when it went as the user
    // chose (cancelling included), else why it did not take place.
    using Done = std::function<void(const QString& error)>;
    using PageOpener = std::function<bool(const QString& address)>;

    // `agentState` is what an upload window loads from the agent when it is made (UploadWindowReserve).
    GrabCommands(GrabRequests& grabs, UploadWindowReserve::AgentState agentState, QWidget* parent,
        ToolLauncher launcher = ToolLauncher());

    void setPageOpener(PageOpener opener) { m_openPage = std::move(opener); }
    const UploadWindowReserve& uploadWindowReserve() const { return m_uploadWindows; }

    // Tip, picker, then one grab job of the picked files. Signed out, the picker waits for the sign-in.
    void pickFiles(FilePicker::Kind kind, const Done& done);
    // Starts a tool; "" when it started, else why not (missing, or it did not start).
    QString startTool(ToolLauncher::Tool tool, const QStringList& arguments = {});
    // The screen capture tool with "/Shape=NAME", or with no argument for an empty shape; as startTool.
    QString startScreenCapture(const QString& shape);
    // Starts the video recorder, or, when it is not installed, offers its download page.
    void shootVideo(const Done& done);

    // The most upload windows open at once, and the most jobs waiting for one: a client that grabs
    // in a loop fills neither the screen nor the memory.
    static constexpr int maxOpenUploadWindows = 4;
    static constexpr int maxWaitingJobs = 64;

    // The windows of a handed-over job: the copyright notice when it holds music, then its upload
    // window. A job without items opens nothing. While maxOpenUploadWindows are open the job waits
    // for one of them to close; when maxWaitingJobs wait already, it is dropped with a message.
    void runJob(const GrabJob& job);
    int openUploadWindowCount() const { return m_openUploadWindows; }
    qsizetype waitingJobCount() const { return m_waitingJobs.size(); }
    // A warning box that does not wait, for a grab of the tray menu that failed.
    QMessageBox* showProblem(const QString& text);

Q_SIGNALS:
    void uploadWindowOpened(UploadWindow* window);
    void pickerOpened(FilePicker* picker);

private:
    void openPicker(FilePicker::Kind kind, const Done& done);
    void startJob(const GrabJob& job);
    void openUploadWindow(const GrabJob& job);
    void onUploadWindowGone();

    GrabRequests& m_grabs;
    QWidget* m_parent;
    ToolLauncher m_launcher;
    PageOpener m_openPage;
    UploadWindowReserve m_uploadWindows;
    int m_openUploadWindows = 0;
    QList<GrabJob> m_waitingJobs;
    QPointer<QMessageBox> m_tooManyBox;
};
