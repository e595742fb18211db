#include "ui/browserlauncher.h"

#include "x11/xcbbrowserwindows.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The desktop's default-browser query is a script; it must not hold up the caller for long.
constexpr int defaultBrowserQueryMs = 2000;
constexpr int firstLookMs = 100;
constexpr int lookEveryMs = 50;
constexpr int lookForMs = 2000;

bool startDetached(const QStringList& command)
{
    return !command.isEmpty() && QProcess::startDetached(command.constFirst(), command.mid(1));
}

} // namespace

BrowserLauncher::BrowserLauncher(std::shared_ptr<const BrowserWindows> windows, QObject* parent)
    : QObject(parent)
    , m_windows(std::move(windows))
{
    const std::optional<QString> id = defaultBrowserId();
    m_openCommand = id ? DesktopEntry::find(*id) : std::nullopt;
    const QStringList command = m_openCommand ? m_openCommand->command() : QStringList();
    m_browser = KnownBrowser::forProgramNames(programNames(command));
    m_browser.startCommand = command;

    m_waitTimer.setSingleShot(true);
    connect(&m_waitTimer, &QTimer::timeout, this, &BrowserLauncher::lookForBrowser);
}

std::shared_ptr<const BrowserWindows> BrowserLauncher::desktopWindows()
{
    return std::make_shared<XcbBrowserWindows>();
}

bool BrowserLauncher::open(const QString& address)
{
    // The agent's launcher brings the browser forward but leaves its size and place to the user.
    static BrowserLauncher* const launcher = [] {
        auto* kept = new BrowserLauncher;
        kept->setPlacing(false, true);
        return kept;
    }();
    return launcher->openPage(address);
}

bool BrowserLauncher::openPage(const QString& address)
{
    const QString page = pageAddress(address);
    if (page.isEmpty())
        return false;
    if (m_browser.way == KnownBrowser::OpenWay::RemoteCommand)
        return openPageByRemoteCommand(page);
    return openPageByAutomation(page);
}

void BrowserLauncher::placeWindow(int x, int y, int width, int height)
{
    if (std::unique_ptr<BrowserWindow> window = findWindow())
        place(*window, QRect(x, y, width, height));
}

void BrowserLauncher::placeWindowAtStoredRect()
{
    const QRect& rect = m_browser.windowRect;
    placeWindow(rect.x(), rect.y(), rect.width(), rect.height());
}

std::unique_ptr<BrowserWindow> BrowserLauncher::findWindow() const
{
    // Browsers driven by their command line may keep untitled helper windows of the same class.
    const bool titledOnly = m_browser.way == KnownBrowser::OpenWay::RemoteCommand;
    return m_windows->find(m_browser.windowClassName, titledOnly);
}

bool BrowserLauncher::startBrowser()
{
    if (m_browser.startCommand.isEmpty())
        return openPage(QStringLiteral("about:blank"));
    return startDetached(m_browser.startCommand);
}

void BrowserLauncher::setPlacing(bool placeWindow, bool furtherFlag)
{
    m_browser.placeWindow = placeWindow;
    m_browser.furtherFlag = furtherFlag;
}

std::optional<QString> BrowserLauncher::defaultBrowserId()
{
    QProcess query;
    query.setStandardInputFile(QProcess::nullDevice());
    query.setStandardErrorFile(QProcess::nullDevice());
    query.start(QStringLiteral("xdg-settings"), { QStringLiteral("get"), QStringLiteral("default-web-browser") });
    if (!query.waitForFinished(defaultBrowserQueryMs)) {
        query.kill();
        query.waitForFinished();
        return std::nullopt;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return std::nullopt;
    const QString id = QString::fromUtf8(query.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

// The file names the command's words name, lower case; the program also by the file it resolves
// to, since launchers are often links to the browser ("x-www-browser", "google-chrome-stable").
QStringList BrowserLauncher::programNames(const QStringList& command)
{
    QStringList names;
    for (const QString& word : command)
        names.append(QFileInfo(word).fileName().toLower());
    if (!command.isEmpty()) {
        const QString program = QStandardPaths::findExecutable(command.constFirst());
        const QString target = program.isEmpty() ? QString() : QFileInfo(program).canonicalFilePath();
        if (!target.isEmpty())
            names.append(QFileInfo(target).fileName().toLower());
    }
    return names;
}

// Anything that starts with a scheme ("http:", "about:") is an address already; everything else is
// a local path. A file address never starts with "-", so no page can pass for an option.
QString BrowserLauncher::pageAddress(const QString& address)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (address.isEmpty())
        return {};
    if (scheme.match(address).hasMatch())
        return address;
    return QUrl::fromLocalFile(QFileInfo(address).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

// No browser on this desktop offers an automation object, so these browsers get the page through
// the desktop's opener.
bool BrowserLauncher::openPageByAutomation(const QString& page)
{
    placeWindowAtStoredRect();
    return shellOpen(page);
}

bool BrowserLauncher::openPageByRemoteCommand(const QString& page)
{
    placeWindowAtStoredRect();
    if (m_openCommand && startDetached(m_openCommand->command(page)))
        return true;
    return shellOpen(page);
}

bool BrowserLauncher::shellOpen(const QString& page)
{
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), { page }))
        return false;
    waitForBrowser();
    return true;
}

void BrowserLauncher::place(BrowserWindow& window, const QRect& rect) const
{
    if (m_browser.placeWindow) {
        if (window.isMinimised() || window.isMaximised())
            window.restore();
        window.moveTo(rect);
    } else if (window.isMinimised()) {
        window.showNormally();
    }
    window.bringToFront();
}

void BrowserLauncher::waitForBrowser()
{
    m_waitDeadline.setRemainingTime(firstLookMs + lookForMs);
    m_waitTimer.start(firstLookMs);
}

void BrowserLauncher::lookForBrowser()
{
    if (std::unique_ptr<BrowserWindow> window = findWindow())
        place(*window, m_browser.windowRect);
    else if (!m_waitDeadline.hasExpired())
        m_waitTimer.start(lookEveryMs);
}
