/*
 * Connects the browser's native messaging channel to two WebGrabber workers, each on its own
 * thread, and relays their answers back to the channel. Hello messages are answered at once on
 * this thread. Other requests count as waiting until they are answered, and reading pauses while
 * maxWaitingRequests of them are waiting. The agent's new-data signal on the session bus is
 * forwarded as an event. finished is emitted once the channel has closed and nothing is waiting.
 */
#include "webstriphost.h"

#include "dbus/agentbuscontract.h"
#include "folderportal.h"
#include "toolbarservice.h"
#include "webgrabber.h"

#include <QDBusConnection>

namespace {

const QString firefoxExtensionId = QStringLiteral("webstrip@vistrel.norvane");
const QString chromiumOrigin = QStringLiteral("chrome-extension://");

} // namespace

WebstripHost::WebstripHost(const QString& cacheFolder, int inputFd, int outputFd,
    std::optional<ExtensionInstalls::Family> family, QObject* parent)
    : QObject(parent)
    , m_channel(inputFd, outputFd)
    , m_family(family)
    , m_cacheFolder(cacheFolder)
    , m_grabber(startWorker(m_grabThread))
    , m_toolbar(startWorker(m_toolbarThread))
{
    connect(&m_channel, &NativeMessageChannel::messageReceived, this, &WebstripHost::onMessage);
    connect(&m_channel, &NativeMessageChannel::badMessage, this, &WebstripHost::onBadMessage);
    connect(&m_channel, &NativeMessageChannel::closed, this, &WebstripHost::onClosed);
    QDBusConnection::sessionBus().connect(AgentBusContract::serviceName, AgentBusContract::factoryPath,
        AgentBusContract::factoryInterface, AgentBusContract::newDataSignal, this, SLOT(onNewData()));
}

WebstripHost::~WebstripHost()
{
    // Each thread is stopped and waited for; its finished signal then deletes its worker through
    // deleteLater.
    for (QThread* thread : { &m_grabThread, &m_toolbarThread }) {
        thread->quit();
        thread->wait();
    }
}

WebGrabber* WebstripHost::startWorker(QThread& thread)
{
    // Each worker is a separate WebGrabber, so each has its own ToolbarService and agent
    // connection.
    auto* worker = new WebGrabber(m_cacheFolder, QDBusConnection::sessionBus(), FolderPortal::pick);
    worker->moveToThread(&thread);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    // Queued, because answers are emitted on the worker's thread while the channel is used on this
    // one.
    connect(worker, &WebGrabber::answered, this, &WebstripHost::onAnswer, Qt::QueuedConnection);
    thread.start();
    return worker;
}

// The first argument that equals the known extension id, or starts with the extension origin
// scheme, decides the family. With neither, there is no family and hello records nothing.
std::optional<ExtensionInstalls::Family> WebstripHost::familyOf(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument == firefoxExtensionId)
            return ExtensionInstalls::Family::Firefox;
        if (argument.startsWith(chromiumOrigin))
            return ExtensionInstalls::Family::Chromium;
    }
    return std::nullopt;
}

void WebstripHost::onMessage(const QJsonObject& message)
{
    // Handled here rather than queued, so a hello neither counts as waiting nor passes through a
    // worker.
    if (message.value(QStringLiteral("toolbar")).toString() == QLatin1String("hello")) {
        if (m_family)
            ExtensionInstalls::remember(*m_family, message.value(QStringLiteral("version")).toString());
        QJsonObject answer { { QStringLiteral("ok"), true } };
        if (message.contains(QStringLiteral("id")))
            answer.insert(QStringLiteral("id"), message.value(QStringLiteral("id")));
        m_channel.send(answer);
        return;
    }
    // Reading stops at maxWaitingRequests and resumes in onAnswer, which bounds the queued work.
    ++m_waiting;
    if (m_waiting >= maxWaitingRequests)
        m_channel.setReading(false);
    // Toolbar requests that wait for the user go to the grab worker along with the grabs, so the
    // toolbar worker stays free for refreshes.
    const bool toolbar = message.contains(QStringLiteral("toolbar")) && !ToolbarService::waitsForUser(message);
    QMetaObject::invokeMethod(
        toolbar ? m_toolbar : m_grabber, "handle", Qt::QueuedConnection, Q_ARG(QJsonObject, message));
}

void WebstripHost::onAnswer(const QJsonObject& answer)
{
    --m_waiting;
    m_channel.send(answer);
    // After the channel has closed, the last answer ends the host; before that, each answer
    // reopens reading.
    if (m_closed && m_waiting == 0)
        Q_EMIT finished();
    else if (!m_closed)
        m_channel.setReading(true);
}

void WebstripHost::onNewData()
{
    // Nothing is sent once the channel has closed.
    if (!m_closed)
        m_channel.send({ { QStringLiteral("event"), QStringLiteral("newData") } });
}

void WebstripHost::onBadMessage(const QString& why)
{
    // Answered at once: a frame without an object has no request to wait for.
    m_channel.send(NativeMessageFramer::errorAnswer(why));
}

void WebstripHost::onClosed()
{
    m_closed = true;
    // With answers still pending, onAnswer emits finished after the last one.
    if (m_waiting == 0)
        Q_EMIT finished();
}
