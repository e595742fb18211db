#pragma once

// The native-messaging host as the browser runs it: requests come in through the pipe, go to the
// grabber on its own thread in order, and their answers go back in the same order. While a few
// requests wait, the pipe is not read further, so a flood of requests cannot grow the host without
// bound. When the browser closes the pipe, the requests already read are finished and the host
// ends. Main thread.
#include "nativemessagechannel.h"

#include <QObject>
#include <QThread>

class WebGrabber;

class WebstripHost : public QObject {
    Q_OBJECT

public:
    static constexpr int maxWaitingRequests = 4;

    WebstripHost(const QString& cacheFolder, int inputFd, int outputFd, QObject* parent = nullptr);
    ~WebstripHost() override;

Q_SIGNALS:
    // The pipe is closed and every request read from it is answered.
    void finished();

private:
    void onMessage(const QJsonObject& message);
    void onAnswer(const QJsonObject& answer);
    void onBadMessage(const QString& why);
    void onClosed();

    NativeMessageChannel m_channel;
    QThread m_worker;
    WebGrabber* m_grabber;
    int m_waiting = 0;
    bool m_closed = false;
};
