/*
 * Knows where each supported browser keeps its native-messaging manifests under a home folder, and
 * writes, removes or checks this host's manifest there. knownBrowsers() is the fixed table the
 * other functions walk, and foundBrowsers() narrows it to the browsers whose configuration folder
 * exists. install() and check() work from that narrowed list, while uninstall() walks the whole
 * table. A browser with a sandbox note never gets a manifest written and is reported as Sandboxed.
 */
#include "hostmanifests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

// Also the stem of the manifest's file name and the value of its name key, which check() compares.
const QString HostManifests::hostName = QStringLiteral("norvane.vistrel.webstrip");
const QString HostManifests::chromiumExtensionOrigin
    = QStringLiteral("chrome-extension://gohalfmanhdbljjfmjjgclcdhomljkdc/");
const QString HostManifests::firefoxExtensionId = QStringLiteral("webstrip@vistrel.norvane");

namespace {

const QString flatpakNote
    = QStringLiteral("runs as a Flatpak: its sandbox cannot start programs of the system, so it cannot reach the host");
const QString snapChromiumNote = QStringLiteral(
    "runs as a Snap: its confinement cannot start programs of the system, so it cannot reach the host");

QString chromiumFolder(const QString& config) { return config + QStringLiteral("/NativeMessagingHosts"); }

} // namespace

QList<HostManifests::Browser> HostManifests::knownBrowsers()
{
    const QString firefoxHosts = QStringLiteral(".mozilla/native-messaging-hosts");
    // Every Chromium-family entry keeps its manifests in NativeMessagingHosts inside its
    // configuration folder; the Firefox entries name their manifest folders directly, since those
    // folders do not follow this rule.
    auto chromium = [](const QString& name, const QString& config, const QString& note = QString()) {
        return Browser { name, Family::Chromium, config, chromiumFolder(config), note };
    };
    return {
        chromium(QStringLiteral("Chromium"), QStringLiteral(".config/chromium")),
        chromium(QStringLiteral("Google Chrome"), QStringLiteral(".config/google-chrome")),
        chromium(QStringLiteral("Microsoft Edge"), QStringLiteral(".config/microsoft-edge")),
        chromium(QStringLiteral("Brave"), QStringLiteral(".config/BraveSoftware/Brave-Browser")),
        chromium(QStringLiteral("Vivaldi"), QStringLiteral(".config/vivaldi")),
        Browser { QStringLiteral("Firefox"), Family::Firefox, QStringLiteral(".mozilla"), firefoxHosts, {} },
        chromium(QStringLiteral("Chromium (Flatpak)"), QStringLiteral(".var/app/org.chromium.Chromium/config/chromium"),
            flatpakNote),
        chromium(QStringLiteral("Google Chrome (Flatpak)"),
            QStringLiteral(".var/app/com.google.Chrome/config/google-chrome"), flatpakNote),
        chromium(QStringLiteral("Brave (Flatpak)"),
            QStringLiteral(".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser"), flatpakNote),
        Browser { QStringLiteral("Firefox (Flatpak)"), Family::Firefox, QStringLiteral(".var/app/org.mozilla.firefox"),
            QStringLiteral(".var/app/org.mozilla.firefox/.mozilla/native-messaging-hosts"), flatpakNote },
        chromium(QStringLiteral("Chromium (Snap)"), QStringLiteral("snap/chromium/common/chromium"), snapChromiumNote),
        Browser { QStringLiteral("Firefox (Snap)"), Family::Firefox, QStringLiteral("snap/firefox"),
            QStringLiteral("snap/firefox/common/.mozilla/native-messaging-hosts"),
            QStringLiteral("runs as a Snap: it starts hosts only through the desktop portal for web extensions, "
                           "which must be present and must allow it") },
    };
}

QJsonObject HostManifests::manifest(Family family, const QString& hostPath)
{
    QJsonObject manifest {
        { QStringLiteral("name"), hostName },
        { QStringLiteral("description"), QStringLiteral("Vistrel web grabbing") },
        { QStringLiteral("path"), hostPath },
        { QStringLiteral("type"), QStringLiteral("stdio") },
    };
    // The family decides how the manifest admits the extension: by origin URL for Chromium, by
    // extension id for Firefox.
    if (family == Family::Chromium)
        manifest.insert(QStringLiteral("allowed_origins"), QJsonArray { chromiumExtensionOrigin });
    else
        manifest.insert(QStringLiteral("allowed_extensions"), QJsonArray { firefoxExtensionId });
    return manifest;
}

QList<HostManifests::Browser> HostManifests::foundBrowsers(const QString& home)
{
    QList<Browser> found;
    for (const Browser& browser : knownBrowsers()) {
        if (QFileInfo(home + QLatin1Char('/') + browser.configFolder).isDir())
            found.append(browser);
    }
    return found;
}

bool HostManifests::install(const QString& home, const QString& hostPath, QString* error)
{
    bool all = true;
    for (const Browser& browser : foundBrowsers(home)) {
        // Skipped browsers do not affect the result: all stays true when only sandboxed browsers
        // are found.
        if (!browser.sandboxNote.isEmpty())
            continue;
        const QString folder = home + QLatin1Char('/') + browser.manifestFolder;
        // QSaveFile writes to a temporary file and replaces the target only on commit(), so a
        // failed write leaves any earlier manifest as it was. The chain below stops at the first
        // failing step.
        QSaveFile file(folder + QLatin1Char('/') + manifestFileName());
        const bool written = QDir().mkpath(folder) && file.open(QIODevice::WriteOnly)
            && file.write(QJsonDocument(manifest(browser.family, hostPath)).toJson()) >= 0 && file.commit();
        // Each failure overwrites the message, so error names only the last file that could not be
        // written; the loop goes on with the remaining browsers.
        if (!written && error)
            *error = QStringLiteral("cannot write %1").arg(file.fileName());
        all = all && written;
    }
    return all;
}

bool HostManifests::uninstall(const QString& home)
{
    bool all = true;
    for (const Browser& browser : knownBrowsers()) {
        const QString path = home + QLatin1Char('/') + browser.manifestFolder + QLatin1Char('/') + manifestFileName();
        if (QFileInfo::exists(path))
            all = QFile::remove(path) && all;
    }
    return all;
}

QList<HostManifests::Finding> HostManifests::check(const QString& home, const QString& hostPath)
{
    QList<Finding> findings;
    for (const Browser& browser : foundBrowsers(home)) {
        // Each finding starts as Missing, with the path where the manifest would be, and the
        // branches below change it by what they find.
        Finding finding { browser, State::Missing,
            home + QLatin1Char('/') + browser.manifestFolder + QLatin1Char('/') + manifestFileName(), {} };
        if (!browser.sandboxNote.isEmpty()) {
            finding.state = State::Sandboxed;
            finding.line = browser.name + QStringLiteral(": ") + browser.sandboxNote;
            findings.append(finding);
            continue;
        }
        QFile file(finding.manifestPath);
        if (!file.exists()) {
            finding.line = browser.name + QStringLiteral(": no manifest at ") + finding.manifestPath;
        } else if (!file.open(QIODevice::ReadOnly)) {
            finding.state = State::Unreadable;
            finding.line = browser.name + QStringLiteral(": the manifest cannot be read: ") + finding.manifestPath;
        } else {
            // Reads at most 1 MiB. Text that is not a JSON object gives an empty object, so its
            // path is empty and the finding becomes PointsElsewhere.
            const QJsonObject read = QJsonDocument::fromJson(file.read(1024 * 1024)).object();
            const QString path = read.value(QStringLiteral("path")).toString();
            // Paths are compared after resolving links. A path that does not exist has an empty
            // canonical path, so the emptiness test keeps a manifest without a path from matching
            // a host path that does not exist.
            const bool ours = QFileInfo(path).canonicalFilePath() == QFileInfo(hostPath).canonicalFilePath()
                && !path.isEmpty() && read.value(QStringLiteral("name")).toString() == hostName;
            finding.state = ours ? State::InPlace : State::PointsElsewhere;
            finding.line = browser.name
                + (ours ? QStringLiteral(": manifest in place: ") + finding.manifestPath
                        : QStringLiteral(": the manifest %1 points at \"%2\", not at %3")
                              .arg(finding.manifestPath, path, hostPath));
        }
        findings.append(finding);
    }
    return findings;
}
