#pragma once

// The recorder window (dialog 102): the welcome texts, the framed picture area, the button bar and
// the recording state machine over a VoiceRecorder; Upload Recording saves, converts to MP3 and hands
// the file to the agent. GUI thread only; owns its recorder and its hold on the agent. Failures are
// shown in warning boxes captioned "Vistrel Recorder Error"; a recording the agent did not take
// stays, with the window open. While recording it shows the elapsed time and the input level; Stop
// also ends a playback; closing with a recording not handed over asks first. The files it writes
// (the wave and MP3 files) are removed once encoded, refused or abandoned; a handed-over MP3 is
// the agent's.
#include "sound/voicerecorder.h"
#include "voicetakeids.h"

#include <QDBusConnection>
#include <QDialog>

#include <memory>

class AgentConnection;
class QAction;
class QFrame;
class QLabel;
class QProgressBar;
class QTimer;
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
    // Whether a recording exists that was not handed to the agent (closing asks first then).
    bool hasUnsentRecording() const { return m_state != Ready; }

public Q_SLOTS:
    // Closing (the close box, Escape): asks before a recording that was not handed over is dropped.
    void reject() override;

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
    // Hands the MP3 file to the agent; false when the agent could not be reached or refused it.
    bool handOff(const QString& mp3Path);
    void onInterrupted(const QString& reason);
    void warn(const QString& text);
    void updateMeters();
    void removeLeftWave();

    VoiceRecorder m_recorder;
    std::unique_ptr<AgentConnection> m_agent;
    State m_state = Ready;
    QString m_workFolder;
    QString m_mp3Path;
    QFrame* m_frame = nullptr;
    QLabel* m_readyPicture = nullptr;
    QLabel* m_recordingPicture = nullptr;
    QToolBar* m_bar = nullptr;
    QLabel* m_elapsed = nullptr;
    QProgressBar* m_level = nullptr;
    QTimer* m_meterTimer = nullptr;
    // The wave file a failed conversion left for another try.
    QString m_leftWave;
};
