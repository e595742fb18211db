#include "snapshot/portalscreensnapshot.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The request object's path as the portal will make it: known before the call, so the answer cannot
// arrive before this side listens for it.
QString expectedRequestPath(const QDBusConnection& bus, const QString& token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

// Whether `file` lies in a folder for temporary files or caches, where the portal's picture is
// ours to remove. The runtime folder is not one of them: the document portal shows the user's own
// files there.
bool liesInTemporaryFolder(const QString& file)
{
    const QString folder = QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    const QStringList temporary { QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) };
    for (const QString& candidate : temporary) {
        const QString canonical = QFileInfo(candidate).canonicalFilePath();
        if (!canonical.isEmpty() && (folder == canonical || folder.startsWith(canonical + QLatin1Char('/'))))
            return true;
    }
    return false;
}

} // namespace

PortalScreenSnapshot::PortalScreenSnapshot(const QDBusConnection& bus, QObject* parent)
    : ScreenSnapshot(parent)
    , m_bus(bus)
{
}

void PortalScreenSnapshot::take()
{
    const QString token = QStringLiteral("screentake%1").arg(QRandomGenerator::global()->generate());
    m_requestPath = expectedRequestPath(m_bus, token);
    m_bus.connect(portalService, m_requestPath, requestInterface, QStringLiteral("Response"), this,
        SLOT(onResponse(uint, QVariantMap)));
    QDBusMessage call
        = QDBusMessage::createMethodCall(portalService, portalPath, screenshotInterface, QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap { { QStringLiteral("handle_token"), token }, { QStringLiteral("interactive"), false },
                { QStringLiteral("modal"), false } };
    const QDBusReply<QDBusObjectPath> reply = m_bus.call(call);
    if (!reply.isValid()) {
        m_bus.disconnect(portalService, m_requestPath, requestInterface, QStringLiteral("Response"), this,
            SLOT(onResponse(uint, QVariantMap)));
        Q_EMIT failed(reply.error().message());
        return;
    }
    if (reply.value().path() != m_requestPath) {
        // An older portal chose its own path; listen there instead.
        m_bus.disconnect(portalService, m_requestPath, requestInterface, QStringLiteral("Response"), this,
            SLOT(onResponse(uint, QVariantMap)));
        m_requestPath = reply.value().path();
        m_bus.connect(portalService, m_requestPath, requestInterface, QStringLiteral("Response"), this,
            SLOT(onResponse(uint, QVariantMap)));
    }
}

void PortalScreenSnapshot::onResponse(uint response, const QVariantMap& results)
{
    m_bus.disconnect(portalService, m_requestPath, requestInterface, QStringLiteral("Response"), this,
        SLOT(onResponse(uint, QVariantMap)));
    if (response != 0) {
        Q_EMIT failed(
            response == 1 ? QStringLiteral("the screenshot was refused") : QStringLiteral("the screenshot failed"));
        return;
    }
    const QUrl address(results.value(QStringLiteral("uri")).toString());
    const QImage picture = address.isLocalFile() ? QImage(address.toLocalFile()) : QImage();
    // Portals write a whole screen per request; one written where temporary files go is read once
    // and removed, one written among the user's pictures is the user's to keep.
    if (!picture.isNull() && liesInTemporaryFolder(address.toLocalFile()))
        QFile::remove(address.toLocalFile());
    if (picture.isNull()) {
        Q_EMIT failed(QStringLiteral("the screenshot %1 could not be read").arg(address.toString()));
        return;
    }
    Q_EMIT taken(picture.convertToFormat(QImage::Format_RGB32), QRect(QPoint(0, 0), picture.size()));
}
