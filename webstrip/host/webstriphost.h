#pragma once

// The native-messaging host as the browser runs it: requests come in through the pipe and go to one
// of two workers, each on its own thread and in order: the grabs and the toolbar commands that wait
// for the user on one, the toolbar's state and menus on the other, so that an open file picker never
// holds up a refresh. Answers go back as they are ready, each with its request's "id". While a few
// requests wait, the pipe is not read further, so a flood of requests cannot grow the host without
// bound. The host also tells the extension, unasked, when the agent has news ({"event": "newData"},
// on the agent's NewData signal), and records which version of the extension a browser family runs
// ({"toolbar": "hello", "version"}). When the browser closes the pipe, the requests already read are
// finished and the host ends. Main thread.
#include "core/extensioninstalls.h"
#include "nativemessagechannel.h"

#include <QObject>
#include <QThread>

#include <optional>

class WebGrabber;

class WebstripHost : public QObject {
    Q_OBJECT

public:
    static constexpr int maxWaitingRequests = 4;

    // `family`: the browser that started the host, when its arguments tell.
    WebstripHost(const QString& cacheFolder, int inputFd, int outputFd,
        std::optional<ExtensionInstalls::Family> family = std::nullopt, QObject* parent = nullptr);
    ~WebstripHost() override;

    // Which browser family started the host, from the arguments the browser gives it.
    static std::optional<ExtensionInstalls::Family> familyOf(const QStringList& arguments);

Q_SIGNALS:
    // The pipe is closed and every request read from it is answered.
    void finished();

private Q_SLOTS:
    void onNewData();

private:
    void onMessage(const QJsonObject& message);
    void onAnswer(const QJsonObject& answer);
    void onBadMessage(const QString& why);
    void onClosed();
    WebGrabber* startWorker(QThread& thread);

    NativeMessageChannel m_channel;
    std::optional<ExtensionInstalls::Family> m_family;
    QString m_cacheFolder;
    QThread m_grabThread;
    QThread m_toolbarThread;
    WebGrabber* m_grabber;
    WebGrabber* m_toolbar;
    int m_waiting = 0;
    bool m_closed = false;
};
