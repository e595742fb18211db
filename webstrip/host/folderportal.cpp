/*
 * Asks the desktop portal's FileChooser for one folder over D-Bus and waits for the answer. pick()
 * builds a FolderPortal on the session bus and calls run(). run() subscribes to the Response
 * signal of the expected request object, sends OpenFile with directory set, and spins a local
 * event loop until onResponse() records the folder and quits that loop. run() and onResponse()
 * share m_requestPath and m_loop, and listen() must use the same path to connect and to
 * disconnect.
 */
#include "folderportal.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QUrl>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString chooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString responseSignal = QStringLiteral("Response");

} // namespace

FolderPortal::FolderPortal(const QDBusConnection& bus)
    : m_bus(bus)
{
}

std::optional<QString> FolderPortal::pick(const QString& title)
{
    FolderPortal portal(QDBusConnection::sessionBus());
    return portal.run(title);
}

void FolderPortal::listen(bool on)
{
    if (on)
        m_bus.connect(
            portalService, m_requestPath, requestInterface, responseSignal, this, SLOT(onResponse(uint, QVariantMap)));
    else
        m_bus.disconnect(
            portalService, m_requestPath, requestInterface, responseSignal, this, SLOT(onResponse(uint, QVariantMap)));
}

std::optional<QString> FolderPortal::run(const QString& title)
{
    // The request's path is known before the call, so the answer cannot come before we listen.
    const QString token = QStringLiteral("webstrip%1").arg(QRandomGenerator::global()->generate());
    // The portal names request objects after the caller's unique bus name, without its leading
    // colon and with dots as underscores: ":1.42" becomes "1_42".
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    listen(true);
    QDBusMessage call
        = QDBusMessage::createMethodCall(portalService, portalPath, chooserInterface, QStringLiteral("OpenFile"));
    call << QString() << title
         << QVariantMap { { QStringLiteral("handle_token"), token }, { QStringLiteral("directory"), true },
                { QStringLiteral("modal"), true } };
    // A failed call, such as one made when no portal is on the bus, gives an invalid reply, and
    // pick() then returns nothing instead of a folder.
    const QDBusReply<QDBusObjectPath> reply = m_bus.call(call, QDBus::Block, -1);
    if (!reply.isValid()) {
        listen(false);
        return std::nullopt;
    }
    if (reply.value().path() != m_requestPath) {
        // An older portal chose its own path.
        listen(false);
        m_requestPath = reply.value().path();
        listen(true);
    }
    // This thread waits for the user and serves nothing else meanwhile.
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
    return m_folder;
}

void FolderPortal::onResponse(uint response, const QVariantMap& results)
{
    listen(false);
    const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
    // Response 0 means the user chose. Any other value, an empty list or a non-local URI leaves
    // m_folder empty, and pick() returns that empty text as a cancel.
    if (response == 0 && !uris.isEmpty() && QUrl(uris.constFirst()).isLocalFile())
        m_folder = QUrl(uris.constFirst()).toLocalFile();
    if (m_loop)
        m_loop->quit();
}
