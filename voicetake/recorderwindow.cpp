/*
 * A fixed-size recorder dialog whose state machine (Ready, Recording, Paused, Stopped) lives in
 * m_state. Each bar action goes through runCommand, which drives the VoiceRecorder and the state;
 * showButtons then redraws the bar from the shownButtons table, along with the pictures and
 * meters. A timer polls updateMeters while recording, paused or playing. Upload writes a wave
 * file, encodes it to MP3, removes the wave and hands the MP3 to the agent; only a successful
 * hand-over closes the dialog with accept(). The button bar sits outside the layout and is placed
 * from the frame's geometry.
 */
#include "recorderwindow.h"

#include "dbus/agentconnection.h"
#include "recordingnames.h"
#include "sound/mp3encoder.h"
#include "sound/waveformat.h"
#include "ui/controlid.h"
#include "voicestrings.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace VoiceIds;

namespace {

// The number picks a resource file ":/voicetake/N.png"; it serves the window icon, the state
// pictures and the button image strip.
QPixmap picture(int number) { return QPixmap(QStringLiteral(":/voicetake/%1.png").arg(number)); }

// Which buttons each state shows, in the bar's order.
struct ShownButtons {
    RecorderWindow::State state;
    bool start, pauseResume, stop, play, upload;
};
// showButtons indexes the bar's actions by position, so each row's flags must follow the order in
// which barCommands adds them. A state missing from this table would leave the buttons as they
// were.
constexpr ShownButtons shownButtons[] = {
    { RecorderWindow::Ready, true, false, false, false, false },
    { RecorderWindow::Recording, false, true, true, false, false },
    { RecorderWindow::Paused, false, true, true, false, false },
    { RecorderWindow::Stopped, false, false, false, true, true },
};

// The bar's commands with their picture in the button image strip.
constexpr std::pair<int, int> barCommands[] = {
    { StartRecording, 0 },
    { PauseResume, 1 },
    { StopRecording, 2 },
    { Play, 3 },
    { UploadRecording, 4 },
};

// None and Other both fall through to the generic device-failed text.
QString deviceErrorText(PulseAudioInput::Failure failure, const QString& reason)
{
    switch (failure) {
    case PulseAudioInput::Failure::NoServer:
        return VoiceStrings::text(VoiceStrings::NoServer).arg(reason);
    case PulseAudioInput::Failure::NoSource:
        return VoiceStrings::text(VoiceStrings::NoSource).arg(reason);
    case PulseAudioInput::Failure::AccessRefused:
        return VoiceStrings::text(VoiceStrings::AccessRefused).arg(reason);
    case PulseAudioInput::Failure::None:
    case PulseAudioInput::Failure::Other:
        break;
    }
    return VoiceStrings::text(VoiceStrings::DeviceFailed).arg(reason);
}

// The device's own text is shown up to this length.
constexpr int maxErrorText = 1023;

// "m:ss" for a recording of `bytes` bytes.
QString elapsedText(qint64 bytes)
{
    // Partial seconds are dropped and the seconds are padded to two digits: a recording of 125
    // seconds shows "2:05".
    const qint64 seconds = bytes / WaveFormat::bytesPerSecond;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

RecorderWindow::RecorderWindow(const QDBusConnection& agentBus, QWidget* parent)
    : QDialog(parent)
    , m_agent(std::make_unique<AgentConnection>(agentBus))
{
    setWindowTitle(VoiceStrings::text(VoiceStrings::Caption));
    setWindowIcon(QIcon(picture(WindowIcon)));
    // The work folder is chosen once; every wave and MP3 of this window is written there.
    m_workFolder = RecordingNames::workFolder();
    buildControls();
    // An interruption ends capture in the Stopped state with a warning; see onInterrupted.
    connect(&m_recorder, &VoiceRecorder::interrupted, this, &RecorderWindow::onInterrupted);
    m_meterTimer = new QTimer(this);
    m_meterTimer->setInterval(meterIntervalMs);
    connect(m_meterTimer, &QTimer::timeout, this, &RecorderWindow::updateMeters);
    // With m_state Ready, this leaves only Start visible.
    showButtons();
}

RecorderWindow::~RecorderWindow() = default;

void RecorderWindow::buildControls()
{
    auto* welcome = ControlId::tag(new QLabel(VoiceStrings::text(VoiceStrings::Welcome)), ControlId::none);
    QFont heading = welcome->font();
    heading.setBold(true);
    welcome->setFont(heading);
    auto* click = ControlId::tag(new QLabel(VoiceStrings::text(VoiceStrings::ClickStart)), ControlId::none);
    click->setWordWrap(true);

    m_frame = ControlId::tag(new QFrame, PictureFrame);
    m_frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* pictures = new QVBoxLayout(m_frame);
    m_readyPicture = ControlId::tag(new QLabel, ReadyPicture);
    m_readyPicture->setPixmap(picture(ReadyBitmap));
    m_recordingPicture = ControlId::tag(new QLabel, RecordingPicture);
    m_recordingPicture->setPixmap(picture(RecordingBitmap));
    // Both pictures share the frame; showButtons makes exactly one of them visible.
    for (QLabel* shown : { m_readyPicture, m_recordingPicture }) {
        shown->setAlignment(Qt::AlignCenter);
        pictures->addWidget(shown);
    }
    // The elapsed time and the input level, under the picture while recording.
    auto* meters = new QHBoxLayout;
    m_elapsed = ControlId::tag(new QLabel(elapsedText(0)), ElapsedTime);
    QFont digits = m_elapsed->font();
    digits.setBold(true);
    m_elapsed->setFont(digits);
    m_level = ControlId::tag(new QProgressBar, LevelMeter);
    m_level->setRange(0, 100);
    m_level->setTextVisible(false);
    // The level bar is kept no taller than the elapsed-time label beside it.
    m_level->setMaximumHeight(m_elapsed->sizeHint().height());
    meters->addWidget(m_elapsed);
    meters->addWidget(m_level, 1);
    pictures->addLayout(meters);

    m_bar = ControlId::tag(new QToolBar(this), ButtonBar);
    m_bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_bar->setIconSize(QSize(buttonImageSize, buttonImageSize));
    // The order of addition fixes each action's index, which showButtons' shown[] and
    // updateMeters' at(2) depend on.
    for (const auto& [command, image] : barCommands)
        addCommand(command, image);
    // The framed area is as wide as the bar with every button, so no state's buttons overflow.
    m_frame->setMinimumWidth(m_bar->sizeHint().width());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(welcome);
    layout->addWidget(click);
    layout->addWidget(m_frame, 1);
    // Room for the bar, which is placed by its own rule below the framed area.
    layout->addSpacing(buttonBarGap + m_bar->sizeHint().height());
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QAction* RecorderWindow::addCommand(int command, int image)
{
    const QPixmap strip = picture(ButtonImages);
    // The strip is cut into square tiles: image 2 starts at x = 2 × buttonImageSize.
    QAction* action = m_bar->addAction(
        QIcon(strip.copy(image * buttonImageSize, 0, buttonImageSize, buttonImageSize)), VoiceStrings::text(command));
    // The command id kept in data lets showButtons find the Pause and Stop actions to relabel.
    action->setData(command);
    ControlId::tag(m_bar->widgetForAction(action), command);
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    return action;
}

QRect RecorderWindow::buttonBarRect(const QRect& frame, int clientWidth)
{
    // QRect::bottom() is the last row inside the frame, so bottom()+1 is the first row below it.
    // The bar starts at the frame's left edge and runs to the client's right edge: for a frame at
    // left 11 in a client 400 wide, the bar is 389 wide.
    return QRect(frame.left(), frame.bottom() + 1 + buttonBarGap, clientWidth - frame.left(), buttonBarHeight);
}

void RecorderWindow::placeButtonBar()
{
    QRect place = buttonBarRect(m_frame->geometry(), width());
    // A style whose labelled buttons are taller than the bar's rule gets the height they need.
    place.setHeight(qMax(place.height(), m_bar->sizeHint().height()));
    m_bar->setGeometry(place);
}

void RecorderWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The bar is placed after every resize, so it follows the frame's new geometry.
    placeButtonBar();
}

void RecorderWindow::runCommand(int command)
{
    switch (command) {
    case StartRecording:
        startRecording();
        break;
    case PauseResume:
        pauseOrResume();
        break;
    case StopRecording:
        // Once a recording exists, Stop means stop playing.
        if (m_state == Stopped)
            m_recorder.stopPlaying();
        else
            stopRecording();
        break;
    case Play:
        m_recorder.play();
        // The timer lets updateMeters notice when playback ends and hide Stop again.
        m_meterTimer->start();
        break;
    case UploadRecording:
        uploadRecording();
        break;
    // Closing returns before showButtons; unknown commands change nothing.
    case closeCommand:
        reject();
        return;
    default:
        return;
    }
    showButtons();
}

void RecorderWindow::showButtons()
{
    for (const ShownButtons& row : shownButtons) {
        if (row.state != m_state)
            continue;
        // A playback can be stopped with the Stop button.
        const bool stop = row.stop || (m_state == Stopped && m_recorder.isPlaying());
        const bool shown[] = { row.start, row.pauseResume, stop, row.play, row.upload };
        const QList<QAction*> actions = m_bar->actions();
        // shown[] has five entries, so this relies on the bar holding at most five actions.
        for (int i = 0; i < actions.size(); ++i)
            actions[i]->setVisible(shown[i]);
    }
    for (QAction* action : m_bar->actions()) {
        if (action->data().toInt() == PauseResume)
            action->setText(VoiceStrings::text(m_state == Paused ? VoiceStrings::Resume : VoiceStrings::Pause));
        if (action->data().toInt() == StopRecording)
            action->setText(
                VoiceStrings::text(m_state == Stopped ? VoiceStrings::StopPlaying : VoiceStrings::StopRecording));
    }
    const bool capturing = m_state == Recording || m_state == Paused;
    m_elapsed->setVisible(capturing);
    m_level->setVisible(capturing);
    // updateMeters may also stop the timer, once there is nothing left to track.
    updateMeters();
    m_recordingPicture->setVisible(m_state == Recording);
    m_readyPicture->setVisible(m_state != Recording);
    placeButtonBar();
}

void RecorderWindow::startRecording()
{
    // Start works only from Ready; a second Start does nothing.
    if (m_state != Ready)
        return;
    if (!m_recorder.start(m_workFolder)) {
        // The failure text is cut to maxErrorText characters, and the state stays Ready.
        warn(deviceErrorText(m_recorder.failure(), m_recorder.reason()).left(maxErrorText));
        return;
    }
    m_state = Recording;
    m_meterTimer->start();
}

void RecorderWindow::updateMeters()
{
    m_elapsed->setText(elapsedText(m_recorder.recordedBytes()));
    // The level reads 0 while paused.
    m_level->setValue(m_state == Recording ? m_recorder.level() : 0);
    // Index 2 is Stop because of barCommands' order.
    const bool stopShown = m_bar->actions().at(2)->isVisible(); // the bar's Stop

    const bool playing = m_state == Stopped && m_recorder.isPlaying();
    // When Stop's visibility and playback disagree, showButtons redraws and calls this method
    // again, which now finds them equal, so there is no loop.
    if (m_state == Stopped && stopShown != playing)
        showButtons(); // a playback began or came to its end
    if (m_state != Recording && m_state != Paused && !playing)
        m_meterTimer->stop();
}

void RecorderWindow::pauseOrResume()
{
    if (m_state == Recording) {
        m_recorder.pause();
        m_state = Paused;
    } else if (m_state == Paused) {
        m_recorder.resume();
        m_state = Recording;
    }
}

void RecorderWindow::stopRecording()
{
    if (m_state != Recording && m_state != Paused)
        return;
    m_recorder.stop();
    m_state = Stopped;
}

void RecorderWindow::onInterrupted(const QString& reason)
{
    // Whatever the previous state, the window goes to Stopped, which offers Play and Upload.
    m_state = Stopped;
    showButtons();
    warn(VoiceStrings::text(VoiceStrings::RecordingInterrupted).arg(reason));
}

void RecorderWindow::uploadRecording()
{
    if (m_state != Stopped)
        return;
    // Playback is stopped before the recording is written out.
    m_recorder.stopPlaying();
    // A wave left by an earlier failed encode is removed before a new name is drawn.
    removeLeftWave();
    const QString wavePath = RecordingNames::newWavePath(m_workFolder);
    if (!m_recorder.saveWave(wavePath)) {
        // A partly written wave file is removed.
        QFile::remove(wavePath);
        warn(VoiceStrings::text(VoiceStrings::SaveFailed).arg(m_recorder.reason()));
        return;
    }
    const QString mp3Path = RecordingNames::mp3Path(wavePath);
    Mp3Encoder encoder;
    // The encode blocks this thread; the wait cursor is restored before any warning appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool converted = encoder.encode(wavePath, mp3Path);
    QApplication::restoreOverrideCursor();
    if (!converted) {
        // The details go to the diagnostic stream only; the recording stays for another try, and
        // the wave file until then.
        QTextStream(stderr) << "voicetake: " << encoder.error() << '\n';
        // The wave path is remembered, so the next upload or a close removes it.
        m_leftWave = wavePath;
        warn(VoiceStrings::text(VoiceStrings::Mp3Failed));
        return;
    }
    QFile::remove(wavePath);
    m_mp3Path = mp3Path;
    if (!handOff(mp3Path)) {
        // Nothing was uploaded: the recording stays here for Play and another try.
        QFile::remove(mp3Path);
        m_mp3Path.clear();
        // If the agent gave no reason, the generic unreachable text is shown.
        const QString reason = m_agent->lastError().isEmpty() ? VoiceStrings::text(VoiceStrings::AgentUnreachable)
                                                              : m_agent->lastError();
        warn(VoiceStrings::text(VoiceStrings::HandOffFailed).arg(reason));
        return;
    }
    // The recorder is closed and the state reset to Ready before the dialog accepts.
    m_recorder.close();
    m_state = Ready;
    accept();
}

bool RecorderWindow::handOff(const QString& mp3Path)
{
    // The document is named after the current date and time; the second argument to grabFile is
    // empty.
    const QString name = RecordingNames::documentName(QDateTime::currentDateTime());
    if (m_agent->grabFile(mp3Path, QString(), name))
        return true;
    QTextStream(stderr) << "voicetake: the agent did not take the recording: " << m_agent->lastError() << '\n';
    return false;
}

void RecorderWindow::reject()
{
    // Only an unsent recording asks first, with Cancel as the default; any answer but Discard
    // keeps the dialog open.
    if (hasUnsentRecording()
        && QMessageBox::question(this, VoiceStrings::text(VoiceStrings::Caption),
               VoiceStrings::text(VoiceStrings::DiscardQuestion), QMessageBox::Discard | QMessageBox::Cancel,
               QMessageBox::Cancel)
            != QMessageBox::Discard)
        return;
    // Closing releases the recorder, removes any leftover wave file and stops the meters before
    // the dialog ends.
    m_recorder.close();
    removeLeftWave();
    m_state = Ready;
    m_meterTimer->stop();
    QDialog::reject();
}

void RecorderWindow::removeLeftWave()
{
    // After this call, m_leftWave is always empty, whether or not a file was removed.
    if (!m_leftWave.isEmpty())
        QFile::remove(m_leftWave);
    m_leftWave.clear();
}

void RecorderWindow::warn(const QString& text)
{
    QMessageBox::warning(this, VoiceStrings::text(VoiceStrings::ErrorCaption), text);
}
