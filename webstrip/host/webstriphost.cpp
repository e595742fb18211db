#include "webstriphost.h"

#include "webgrabber.h"

WebstripHost::WebstripHost(const QString& cacheFolder, int inputFd, int outputFd, QObject* parent)
    : QObject(parent)
    , m_channel(inputFd, outputFd)
    , m_grabber(new WebGrabber(cacheFolder))
{
    m_grabber->moveToThread(&m_worker);
    connect(&m_worker, &QThread::finished, m_grabber, &QObject::deleteLater);
    connect(m_grabber, &WebGrabber::answered, this, &WebstripHost::onAnswer, Qt::QueuedConnection);
    connect(&m_channel, &NativeMessageChannel::messageReceived, this, &WebstripHost::onMessage);
    connect(&m_channel, &NativeMessageChannel::badMessage, this, &WebstripHost::onBadMessage);
    connect(&m_channel, &NativeMessageChannel::closed, this, &WebstripHost::onClosed);
    m_worker.start();
}

WebstripHost::~WebstripHost()
{
    m_worker.quit();
    m_worker.wait();
}

void WebstripHost::onMessage(const QJsonObject& message)
{
    ++m_waiting;
    if (m_waiting >= maxWaitingRequests)
        m_channel.setReading(false);
    QMetaObject::invokeMethod(m_grabber, "handle", Qt::QueuedConnection, Q_ARG(QJsonObject, message));
}

void WebstripHost::onAnswer(const QJsonObject& answer)
{
    --m_waiting;
    m_channel.send(answer);
    if (m_closed && m_waiting == 0)
        Q_EMIT finished();
    else if (!m_closed)
        m_channel.setReading(true);
}

void WebstripHost::onBadMessage(const QString& why)
{
    // Answered at once: a frame without an object has no request to wait for.
    m_channel.send(NativeMessageFramer::errorAnswer(why));
}

void WebstripHost::onClosed()
{
    m_closed = true;
    if (m_waiting == 0)
        Q_EMIT finished();
}
