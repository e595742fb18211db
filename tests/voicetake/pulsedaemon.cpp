/*
 * Runs a private pulseaudio daemon with a null sink, keeping its socket, cookie, runtime, state,
 * log and tone file in one temporary folder. The constructor writes the client configuration and
 * exports environment() into this process. start() launches the daemon and polls with pactl info
 * until it answers. It then makes the sink's monitor the default source and has pacat play a
 * generated tone into the sink. stop() ends the player before the daemon. Because start() calls
 * stop() first, the daemon can be restarted.
 */
#include "pulsedaemon.h"

#include <QFile>
#include <QThread>

#include <cmath>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Together these give the daemon about ten seconds to answer, plus the time each pactl call takes.
constexpr int startTries = 100;
constexpr int tryPauseMs = 100;

// A loopback port nobody listens on just now.
int freePort()
{
    // Binding to port 0 lets the kernel choose a port, which getsockname reads back. If socket or
    // bind fails, the result stays 0.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

} // namespace

PulseDaemon::PulseDaemon(int toneHz)
    : m_toneHz(toneHz)
{
    // Clients never start a daemon of their own when this one is stopped.
    QFile config(m_folder.filePath(QStringLiteral("client.conf")));
    if (config.open(QIODevice::WriteOnly))
        config.write("autospawn = no\n");
    // Exporting these variables lets clients created inside this process reach this daemon, not
    // only programs given environment().
    const QProcessEnvironment own = environment();
    for (const QString& name : own.keys())
        qputenv(name.toLocal8Bit().constData(), own.value(name).toLocal8Bit());
}

PulseDaemon::~PulseDaemon() { stop(); }

QProcessEnvironment PulseDaemon::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These paths match the socket= and auth-cookie= arguments in start(), so clients find the
    // socket and hold the daemon's cookie.
    environment.insert(
        QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_folder.filePath(QStringLiteral("native")));
    environment.insert(QStringLiteral("PULSE_CLIENTCONFIG"), m_folder.filePath(QStringLiteral("client.conf")));
    environment.insert(QStringLiteral("PULSE_COOKIE"), m_folder.filePath(QStringLiteral("cookie")));
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_folder.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), m_folder.filePath(QStringLiteral("state")));
    return environment;
}

bool PulseDaemon::start()
{
    // Any earlier player and daemon are ended first, and each start picks a fresh TCP port.
    stop();
    m_tcpPort = freePort();
    QProcessEnvironment daemonEnvironment = environment();
    // HOME is changed only for the daemon, so anything it keeps under HOME lands in the private
    // folder.
    daemonEnvironment.insert(QStringLiteral("HOME"), m_folder.path());
    m_process.setProcessEnvironment(daemonEnvironment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Output from every start is appended to one log, the file named in the failure message.
    m_process.setStandardOutputFile(m_folder.filePath(QStringLiteral("daemon.log")), QIODevice::Append);
    const QString cookie = m_folder.filePath(QStringLiteral("cookie"));
    m_process.start(QStringLiteral("pulseaudio"),
        { QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--system=no"),
            QStringLiteral("--use-pid-file=no"), QStringLiteral("-n"), QStringLiteral("--log-target=stderr"),
            QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-cookie=%2")
                .arg(m_folder.filePath(QStringLiteral("native")), cookie),
            QStringLiteral("--load=module-native-protocol-tcp listen=127.0.0.1 port=%1 auth-anonymous=0 "
                           "auth-cookie=%2")
                .arg(m_tcpPort)
                .arg(cookie),
            QStringLiteral("--load=module-null-sink sink_name=test_sink") });
    if (!m_process.waitForStarted()) {
        m_startError = QStringLiteral("pulseaudio could not be started: ") + m_process.errorString();
        return false;
    }
    // The loop ends early if the daemon exits, and then start() reports that it did not serve.
    for (int i = 0; i < startTries && isRunning(); ++i) {
        if (serves()) {
            QProcess pactl;
            pactl.setProcessEnvironment(environment());
            pactl.start(
                QStringLiteral("pactl"), { QStringLiteral("set-default-source"), QStringLiteral("test_sink.monitor") });
            pactl.waitForFinished();
            // Success requires both the default source to be set and the tone player to have
            // started.
            return pactl.exitCode() == 0 && playTone();
        }
        QThread::msleep(tryPauseMs);
    }
    m_startError = QStringLiteral("pulseaudio did not serve; see ") + m_folder.filePath(QStringLiteral("daemon.log"));
    return false;
}

bool PulseDaemon::playTone()
{
    // The tone, 16-bit stereo at 44100 Hz, for longer than any test records.
    constexpr int rate = 44100;
    // Each second of tone takes 44100 frames × 2 channels × 2 bytes = 176400 bytes, so 120 s is
    // 21168000 bytes.
    constexpr int toneSeconds = 120;
    constexpr double amplitude = 12000;
    QFile tone(m_folder.filePath(QStringLiteral("tone.raw")));
    // The tone file is written once per folder and reused by later starts.
    if (!tone.exists()) {
        if (!tone.open(QIODevice::WriteOnly))
            return false;
        // One second's buffer is written 120 times. At 880 Hz, 880 × 44100 / 44100 is exactly 880
        // cycles, so the seconds join at the same phase.
        std::vector<qint16> samples(std::size_t(rate) * 2);
        for (int second = 0; second < toneSeconds; ++second) {
            for (int i = 0; i < rate; ++i)
                samples[2 * i] = samples[2 * i + 1] = qint16(amplitude * std::sin(2 * M_PI * m_toneHz * i / rate));
            tone.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * sizeof(qint16)));
        }
        tone.close();
    }
    // A low latency makes the null sink render in small steps, so its monitor delivers the tone
    // as a microphone would: steadily, in real time.
    m_player.setProcessEnvironment(environment());
    m_player.start(QStringLiteral("pacat"),
        { QStringLiteral("--playback"), QStringLiteral("--device=test_sink"), QStringLiteral("--latency-msec=20"),
            QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
            tone.fileName() });
    // This only checks that pacat started, not that it is playing.
    return m_player.waitForStarted();
}

bool PulseDaemon::serves() const
{
    QProcess pactl;
    pactl.setProcessEnvironment(environment());
    pactl.start(QStringLiteral("pactl"), { QStringLiteral("info") });
    // A crash, a timeout or a nonzero exit code all count as not serving.
    return pactl.waitForFinished() && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

void PulseDaemon::stop()
{
    // The player is killed and waited for before its daemon is touched.
    if (m_player.state() != QProcess::NotRunning) {
        m_player.kill();
        m_player.waitForFinished();
    }
    if (m_process.state() == QProcess::NotRunning)
        return;
    // terminate() asks for an orderly end, and kill() follows only if the default wait runs out.
    m_process.terminate();
    if (!m_process.waitForFinished()) {
        m_process.kill();
        m_process.waitForFinished();
    }
}
