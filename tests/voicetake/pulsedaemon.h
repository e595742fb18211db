#pragma once

// A PulseAudio daemon of the test's own: a null sink playing a sine tone of a chosen frequency, whose
// monitor is the default source, on a socket in a private folder. This process (and the programs it starts with
// environment()) talk to it; stopped when the object goes away.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

class PulseDaemon {
public:
    explicit PulseDaemon(int toneHz = 880);
    ~PulseDaemon();
    PulseDaemon(const PulseDaemon&) = delete;
    PulseDaemon& operator=(const PulseDaemon&) = delete;

    // Starts the daemon and waits until it serves; false with startError() when it does not.
    bool start();
    // Ends the daemon and waits for it: clients then find no server.
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QString startError() const { return m_startError; }
    // Also serves TCP on a loopback port, refusing clients without the daemon's cookie; 0 if none.
    int tcpPort() const { return m_tcpPort; }

    // The system environment pointed at this daemon.
    QProcessEnvironment environment() const;

private:
    bool serves() const;
    bool playTone();

    int m_toneHz;
    QTemporaryDir m_folder;
    QProcess m_process;
    QProcess m_player;
    int m_tcpPort = 0;
    QString m_startError;
};
