#pragma once

// The recorder window (dialog 102): the welcome texts, the framed picture area, the button bar and
// the recording state machine over a VoiceRecorder; Upload Recording saves, converts to MP3 and hands
// the file to the agent. GUI thread only; owns its recorder and its hold on the agent. Failures are
// shown in warning boxes captioned "Vistrel Recorder Error"; the agent's refusals are not shown.
#include "voicerecorder.h"
#include "voicetakeids.h"

#include <QDBusConnection>
#include <QDialog>

#include <memory>

class AgentConnection;
class QAction;
class QFrame;
class QLabel;
class QToolBar;

class RecorderWindow : public QDialog {
    Q_OBJECT

public:
    // The state numbers of the recorder.
    enum State : int {
        Ready = 0,
        Stopped = 1,
        Paused = 2,
        Recording = 3,
    };

    // The agent is reached on `agentBus`.
    explicit RecorderWindow(const QDBusConnection& agentBus = QDBusConnection::sessionBus(), QWidget* parent = nullptr);
    ~RecorderWindow() override;

    State state() const { return m_state; }
    QString workFolder() const { return m_workFolder; }
    // The MP3 file of the last successful conversion.
    QString mp3Path() const { return m_mp3Path; }
    void setWorkFolder(const QString& folder) { m_workFolder = folder; }

    // Runs one of the bar's commands, or closes the window for closeCommand.
    void runCommand(int command);

    // Where the bar goes for a framed area at `frame` in a client area `clientWidth` wide.
    static QRect buttonBarRect(const QRect& frame, int clientWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    QAction* addCommand(int command, int picture);
    void placeButtonBar();
    void showButtons();
    void startRecording();
    void pauseOrResume();
    void stopRecording();
    void uploadRecording();
    void handOff(const QString& mp3Path);
    void onInterrupted(const QString& reason);
    void warn(const QString& text);

    VoiceRecorder m_recorder;
    std::unique_ptr<AgentConnection> m_agent;
    State m_state = Ready;
    QString m_workFolder;
    QString m_mp3Path;
    QFrame* m_frame = nullptr;
    QLabel* m_readyPicture = nullptr;
    QLabel* m_recordingPicture = nullptr;
    QToolBar* m_bar = nullptr;
};
