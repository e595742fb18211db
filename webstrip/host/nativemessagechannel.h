#pragma once

// The host's end of the browser's pipe. takeStandardOutput(), called first thing in main, moves the
// real standard output to a descriptor only the channel writes, and points descriptor 1 at standard
// error, so a stray print from any library can never corrupt a frame. The input is read without blocking on the
// event loop; complete messages come out as signals, in order. When the browser closes the pipe (or
// sends a length that cannot be skipped) closed() is emitted once. Main thread.
#include "nativemessageframer.h"

#include <QJsonObject>
#include <QObject>

class QSocketNotifier;

class NativeMessageChannel : public QObject {
    Q_OBJECT

public:
    // The browser's end of standard output as a private descriptor; -1 when it cannot be moved.
    static int takeStandardOutput();

    // Reads `inputFd` and writes `outputFd` (owned from now on).
    NativeMessageChannel(int inputFd, int outputFd, QObject* parent = nullptr);
    ~NativeMessageChannel() override;

    // Writes one framed message; false when the browser has gone.
    bool send(const QJsonObject& message);
    // Stops and resumes reading, so that a busy host does not gather requests without bound.
    void setReading(bool reading);

Q_SIGNALS:
    void messageReceived(const QJsonObject& message);
    // A frame that arrived whole but holds no JSON object; `why` says what is wrong.
    void badMessage(const QString& why);
    void closed();

private:
    void readAvailable();
    // Hands on complete messages while reading is on, or all of them at the end of input.
    void deliver(bool all);
    void close();

    NativeMessageFramer m_framer;
    int m_inputFd;
    int m_outputFd;
    QSocketNotifier* m_notifier = nullptr;
    bool m_reading = true;
    bool m_closed = false;
};
