#include "windows/trayicon.h"

#include "service/agentstrings.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QStyleHints>

#include <algorithm>

namespace {

QString statusText(TrayIcon::State state)
{
    switch (state) {
    case TrayIcon::SignedIn:
        return AgentStrings::text(AgentStrings::SignedIn);
    case TrayIcon::ConnectionError:
        return AgentStrings::text(AgentStrings::ConnectionError);
    case TrayIcon::SignedOut:
    case TrayIcon::NewVersion:
        break;
    }
    return AgentStrings::text(AgentStrings::NotSignedIn);
}

// " - Uploading N of M (P%)": N is the item on its way, P the share of the bytes sent.
QString progressText(const SessionState::UploadProgress& progress)
{
    if (progress.items <= 0)
        return {};
    const int current = std::min(progress.itemsDone + 1, progress.items);
    const qint64 percent
        = progress.totalBytes > 0 ? std::clamp<qint64>(progress.sentBytes * 100 / progress.totalBytes, 0, 100) : 0;
    return QStringLiteral(" - Uploading %1 of %2 (%3%)").arg(current).arg(progress.items).arg(percent);
}

// Read as PNG without asking every image plugin first: the start-up then loads none of them.
QPixmap readPng(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent)
    , m_icon(this)
{
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
}

TrayIcon::~TrayIcon() { m_icon.hide(); }

void TrayIcon::add()
{
    // An area that is there may show the menu by itself (a bus-based one reads it ahead), so it is
    // made now; without an area nobody can open it yet.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        menu();
    show(SignedOut, QString());
    m_icon.show();
}

void TrayIcon::remove() { m_icon.hide(); }

TrayMenu* TrayIcon::menu()
{
    if (!m_menu) {
        m_menu = std::make_unique<TrayMenu>();
        connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayIcon::menuAboutToShow);
        connect(m_menu.get(), &TrayMenu::command, this, &TrayIcon::command);
        m_icon.setContextMenu(m_menu.get());
    }
    return m_menu.get();
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // The area came after the start, so the icon had no menu to open: make it and open it here.
    // From then on the area opens it by itself.
    if (reason == QSystemTrayIcon::Context && !m_menu)
        menu()->popup(QCursor::pos());
    if (const auto action = recognise(reason))
        Q_EMIT activated(*action);
}

std::optional<QSystemTrayIcon::ActivationReason> TrayIcon::recognise(QSystemTrayIcon::ActivationReason reason)
{
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const auto within
        = [interval](const QElapsedTimer& timer) { return timer.isValid() && timer.elapsed() < interval; };
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        if (within(m_sinceClick)) {
            m_sinceClick.invalidate();
            m_sinceMadeDoubleClick.start();
            return QSystemTrayIcon::DoubleClick;
        }
        m_sinceClick.start();
        return reason;
    case QSystemTrayIcon::DoubleClick: {
        // An area that reports double clicks reports the second press as a click first.
        const bool madeAlready = within(m_sinceMadeDoubleClick);
        m_sinceClick.invalidate();
        m_sinceMadeDoubleClick.invalidate();
        if (madeAlready)
            return std::nullopt;
        return reason;
    }
    default:
        return reason;
    }
}

void TrayIcon::update(const SessionState& session)
{
    const State state = stateOf(session);
    show(state, tipText(state, session.uploadJobCount(), session.uploadProgress()));
}

TrayIcon::State TrayIcon::stateOf(const SessionState& session)
{
    if (!session.isSignedIn())
        return SignedOut;
    if (!session.errorMessage().isEmpty())
        return ConnectionError;
    if (!session.versionNotice().version.isEmpty())
        return NewVersion;
    return SignedIn;
}

QString TrayIcon::tipText(State state, int uploadJobs, const SessionState::UploadProgress& progress)
{
    const QString tip = state == NewVersion
        ? AgentStrings::text(AgentStrings::NewVersionAvailable)
        : AgentStrings::text(AgentStrings::ProductName) + QStringLiteral(" - ") + statusText(state);
    return uploadJobs > 0 ? tip + progressText(progress) : tip;
}

QIcon TrayIcon::icon(State state)
{
    const QString name = state == SignedIn ? QStringLiteral("signedin")
        : state == ConnectionError         ? QStringLiteral("error")
        : state == NewVersion              ? QStringLiteral("newversion")
                                           : QStringLiteral("signedout");
    QIcon icon;
    for (const int size : { 16, 32, 64 })
        icon.addPixmap(readPng(QStringLiteral(":/agent/%1-%2.png").arg(name).arg(size)));
    return icon;
}

void TrayIcon::show(State state, const QString& tip)
{
    if (state != m_state || m_icon.icon().isNull())
        m_icon.setIcon(icon(state));
    m_state = state;
    if (tip != m_icon.toolTip())
        m_icon.setToolTip(tip);
}
