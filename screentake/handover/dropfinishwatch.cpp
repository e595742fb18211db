/*
 * Sends finished() when an XdndFinished client message passes the application's native event
 * filter, and when the single-shot bound set by start() runs out. The atom is looked up once per
 * object, on the first start() that finds an X connection; without one, or when the lookup fails,
 * only the timer leads to finished().
 */
#include "handover/dropfinishwatch.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

quint32 finishedAtom(xcb_connection_t* connection)
{
    static const char name[] = "XdndFinished";
    // only_if_exists is 0, so the atom is created if the server lacks it; a failed request gives
    // no reply and thus atom 0.
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const quint32 atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

} // namespace

DropFinishWatch::DropFinishWatch(QObject* parent)
    : QObject(parent)
{
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &DropFinishWatch::finished);
}

DropFinishWatch::~DropFinishWatch()
{
    // The filter is removed only when it was installed and the application still exists.
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void DropFinishWatch::start(int boundMs)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // m_filtering keeps a repeated start() from installing the filter twice; the timer is
    // restarted each time.
    if (x11 && !m_filtering) {
        m_finishedAtom = finishedAtom(x11->connection());
        m_filtering = m_finishedAtom != 0;
        if (m_filtering)
            QCoreApplication::instance()->installNativeEventFilter(this);
    }
    m_bound.start(boundMs);
}

bool DropFinishWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The mask clears the X bit marking events sent by another client, which is how a drop target
    // sends its finished message.
    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE
        && static_cast<const xcb_client_message_event_t*>(message)->type == m_finishedAtom) {
        // Qt still handles the message itself; the news follows once it has.
        QMetaObject::invokeMethod(this, &DropFinishWatch::finished, Qt::QueuedConnection);
    }
    // Always false, so Qt goes on to handle every event itself.
    return false;
}
