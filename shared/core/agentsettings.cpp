/*
 * Resolves the agent's folders, the service's host, port and proxy, and builds the service's web
 * addresses from them. Most getters go through cached. It checks a slot under the mutex, computes
 * the value with the lock released, then stores it unless a keep test refuses it. A refused value,
 * such as an empty pictures folder or a proxy without a host, is read again on the next call.
 * Values lean on each other: cacheFolder and resourceFolder on installFolder, serviceBaseAddress
 * on servicePort and serviceHost, and every address builder on serviceBaseAddress.
 */
#include "core/agentsettings.h"

#include "core/settingsstore.h"
#include "settings/installprefix.h"
#include "settings/settingshive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every service address starts with this scheme, and a port equal to defaultPort is left out of
// serviceBaseAddress.
const QLatin1String scheme("http://");
constexpr quint32 defaultPort = 80;

QString serviceAddressKey() { return SettingsStore::rootKey() + QStringLiteral("\\ServiceAddress"); }

// Removes at most one trailing slash: "/a/" becomes "/a", and "/" becomes empty.
QString withoutTrailingSlash(QString path)
{
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Creates the folder when it is missing; true when it is there and this user may write in it.
bool isWritableFolder(const QString& folder)
{
    // mkpath also succeeds when the folder already exists, so only a failed creation ends here.
    if (!QDir().mkpath(folder))
        return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

QString readInstallFolder()
{
    // The machine's AppPath entry wins over the build's install prefix; an empty or missing entry
    // falls back to the prefix.
    const QString configured = SettingsHive(SettingsHive::Hive::Machine)
                                   .text(SettingsStore::rootKey() + QStringLiteral("\\AppPath"), QString())
                                   .value_or(QString());
    return configured.isEmpty() ? InstallPrefix::path() : withoutTrailingSlash(configured);
}

// "host:port" or "host" as the desktop's proxy setting holds it.
AgentSettings::Proxy splitProxyServer(const QString& server)
{
    // Splits at the first colon: "proxy:8080" gives host "proxy" and port "8080", and "proxy"
    // alone gives an empty port.
    const qsizetype colon = server.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return { server, QString() };
    return { server.left(colon), server.mid(colon + 1) };
}

// The conventional http_proxy variable: "[scheme://][user:password@]host[:port][/]". Only host and port
// are taken; IPv6 hosts keep their brackets so "host:port" stays readable.
AgentSettings::Proxy proxyFromEnvironment()
{
    // The lower-case variable is tried first; the upper-case one only when the first is missing or
    // blank.
    QString text = qEnvironmentVariable("http_proxy").trimmed();
    if (text.isEmpty())
        text = qEnvironmentVariable("HTTP_PROXY").trimmed();
    if (text.isEmpty())
        return {};
    if (!text.contains(QLatin1String("://")))
        text.prepend(scheme);
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString host
        = url.host().contains(QLatin1Char(':')) ? QLatin1Char('[') + url.host() + QLatin1Char(']') : url.host();
    // QUrl::port() answers -1 when no port is given, which leaves the port empty.
    return { host, url.port() > 0 ? QString::number(url.port()) : QString() };
}

AgentSettings::Proxy readProxy()
{
    const SettingsHive user(SettingsHive::Hive::User);
    const QString key = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
    // The desktop's own switch wins whenever it has been set, even when it says "off".
    const auto enabled = user.number(key, QStringLiteral("ProxyEnable"));
    // No ProxyEnable value at all means the desktop never set one, so the environment decides.
    if (!enabled)
        return proxyFromEnvironment();
    const QString server = user.text(key, QStringLiteral("ProxyServer")).value_or(QString());
    if (*enabled == 0 || server.isEmpty())
        return {};
    return splitProxyServer(server);
}

// An empty token gives "/?source=client"; token "abc" gives "/?token=abc&source=client".
QString tokenQuery(const QString& token)
{
    if (token.isEmpty())
        return QStringLiteral("/?source=client");
    return QStringLiteral("/?token=") + token + QStringLiteral("&source=client");
}

QString tokenSuffix(const QString& token) { return token.isEmpty() ? QString() : QStringLiteral("&token=") + token; }

} // namespace

AgentSettings& AgentSettings::instance()
{
    // A function-local static, built on the first call; C++ constructs it once even when threads
    // race.
    static AgentSettings settings;
    return settings;
}

template <typename T, typename Compute, typename Keep>
T AgentSettings::cached(std::optional<T>& slot, Compute compute, Keep keep) const
{
    {
        QMutexLocker lock(&m_mutex);
        if (slot)
            return *slot;
    }
    // Computed outside the lock: it reads files, and threads racing here compute the same value.
    const T value = compute();
    QMutexLocker lock(&m_mutex);
    // Another thread may have stored its value meanwhile, and the first stored value is what every
    // later caller gets. A value the keep test refuses still goes back to this caller but is not
    // remembered.
    if (!slot && keep(value))
        slot = value;
    return slot.value_or(value);
}

template <typename T, typename Compute> T AgentSettings::cached(std::optional<T>& slot, Compute compute) const
{
    return cached(slot, compute, [](const T&) { return true; });
}

QString AgentSettings::installFolder() const { return cached(m_installFolder, readInstallFolder); }

QString AgentSettings::cacheFolder() const
{
    // installFolder is called inside compute, which runs with the lock released, so its own cached
    // call does not block on the mutex.
    return cached(m_cacheFolder, [this] {
        const QString folder = installFolder() + QStringLiteral("/Cache");
        if (isWritableFolder(folder))
            return folder;
        // A system-wide install folder (/usr) is not the user's to write: the user's own cache is.
        const QString userFolder
            = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/vistrel");
        QDir().mkpath(userFolder);
        // Prepared pictures and pieces are the user's own: a folder no other user may enter.
        QFile::setPermissions(userFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return userFolder;
    });
}

QString AgentSettings::toolWorkFolder(const QString& installFolder)
{
    // Unlike cacheFolder this neither caches nor creates the install Cache folder; it uses it only
    // when it already is a writable folder.
    const QFileInfo cache(installFolder + QStringLiteral("/Cache"));
    if (cache.isDir() && cache.isWritable())
        return cache.filePath();
    // Captures and recordings are the user's own: never in a folder other users may enter.
    const QString userCache
        = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/vistrel");
    QDir().mkpath(userCache);
    struct stat status;
    const QByteArray name = QFile::encodeName(userCache);
    // lstat does not follow a link, so a link in the folder's place fails the directory test. The
    // folder must belong to this user, and any group or other permission bits are cleared before
    // it is used.
    if (::lstat(name.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid()
        && ((status.st_mode & 077) == 0 || ::chmod(name.constData(), 0700) == 0))
        return userCache;
    // The runtime folder from QStandardPaths, which can be empty when none is known.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString AgentSettings::resourceFolder() const
{
    return cached(m_resourceFolder, [this] { return installFolder() + QStringLiteral("/share/vistrel/res"); });
}

QString AgentSettings::noticeSoundFile() const
{
    return installFolder() + QStringLiteral("/share/vistrel/new_message.wav");
}

QString AgentSettings::picturesFolder() const
{
    // An empty pictures location is not kept, so it is looked up again on the next call.
    return cached(
        m_picturesFolder,
        [] { return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)); },
        [](const QString& folder) { return !folder.isEmpty(); });
}

QString AgentSettings::serviceHost() const
{
    return cached(m_serviceHost, [] {
        return SettingsHive(SettingsHive::Hive::Machine).text(serviceAddressKey(), QString()).value_or(QString());
    });
}

quint32 AgentSettings::servicePort() const
{
    return cached(m_servicePort, [] {
        // A missing Port entry gives the default 80.
        return SettingsHive(SettingsHive::Hive::Machine)
            .number(serviceAddressKey(), QStringLiteral("Port"))
            .value_or(defaultPort);
    });
}

QString AgentSettings::serviceBaseAddress() const
{
    return cached(m_serviceBaseAddress, [this] {
        const quint32 port = servicePort();
        const QString portPart = port > 0 && port != defaultPort ? QLatin1Char(':') + QString::number(port) : QString();
        return scheme + serviceHost() + portPart + QLatin1Char('/');
    });
}

AgentSettings::Proxy AgentSettings::proxy() const
{
    // Kept only once a host is known, so a proxy switched on later is still picked up.
    return cached(m_proxy, readProxy, [](const Proxy& proxy) { return !proxy.host.isEmpty(); });
}

QString AgentSettings::endPointUrl() const { return serviceBaseAddress() + QStringLiteral("services/WebCratesWS"); }

QString AgentSettings::serviceUrl(const QString& token) const
{
    // Token "abc" gives base + "SignInAction.qz?action=checksign&token=abc"; an empty token leaves
    // the query at action=checksign.
    return serviceBaseAddress() + QStringLiteral("SignInAction.qz?action=checksign") + tokenSuffix(token);
}

QString AgentSettings::newAccountUrl() const
{
    return serviceBaseAddress() + QStringLiteral("NewAccountAction.qz?action=init&source=client");
}

QString AgentSettings::forgotPasswordUrl() const { return serviceBaseAddress() + QStringLiteral("forgotpassword/"); }

QString AgentSettings::helpUrl(const QString& page) const
{
    return serviceBaseAddress() + QStringLiteral("help/") + page;
}

QString AgentSettings::serviceFolderUrl(const QString& folderId, const QString& token) const
{
    // The service expects the token key here even without a session.
    return serviceBaseAddress() + QStringLiteral("webfolder/") + folderId + QStringLiteral("/?token=") + token
        + QStringLiteral("&refresh=1");
}

QString AgentSettings::slideshowEditorUrl(const QString& folderId, const QString& token) const
{
    // The base already ends in "/", so this address carries "//"; the service answers it as is.
    return serviceBaseAddress() + QStringLiteral("/SlideShowEditorAction.qz?action=init&folderUUID=") + folderId
        + tokenSuffix(token);
}

QString AgentSettings::tagsUrl(const QString& tags, const QString& token) const
{
    // Tags "a,b" with an empty token give base + "_t_/a,b/?source=client"; no tags give base +
    // "_t_/?source=client".
    const QString tagsPart = tags.isEmpty() ? QString() : QLatin1Char('/') + tags;
    return serviceBaseAddress() + QStringLiteral("_t_") + tagsPart + tokenQuery(token);
}

QString AgentSettings::socialKinUrl(const QString& token) const
{
    return serviceBaseAddress() + QStringLiteral("socialkin") + tokenQuery(token);
}

QString AgentSettings::videoRecorderUrl() const
{
    const QLatin1String notAvailable("defaultNA");
    // The encoder entry is read from the Classes hive, and the marker stands in when it is
    // missing. Only an entry holding some other text adds the ?wmp=1 query.
    const QString encoder = SettingsHive(SettingsHive::Hive::Classes)
                                .text(QStringLiteral("Windows Media\\WMSDK\\VideoEncode"), QStringLiteral("WMV1"))
                                .value_or(notAvailable);
    const bool hasEncoder = encoder.compare(notAvailable, Qt::CaseInsensitive) != 0;
    return serviceBaseAddress() + QStringLiteral("download/video.jsp")
        + (hasEncoder ? QStringLiteral("?wmp=1") : QString());
}
