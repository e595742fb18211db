#pragma once

// The manifests through which browsers find webstrip-host: one JSON file per browser family, named
// after the host, in the folder each browser reads. Per user they go into the browsers found in a
// home folder; `--check` reports, per browser found (Flatpak and Snap installs included), whether
// the manifest is there and names this host, and why a sandboxed browser cannot start it. Plain file
// work; any thread; nothing kept between calls.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class HostManifests {
public:
    // The name browsers know the host by, and the extension's fixed identities.
    static const QString hostName;
    static const QString chromiumExtensionOrigin;
    static const QString firefoxExtensionId;

    enum class Family { Chromium, Firefox };

    struct Browser {
        QString name; // "Chromium", "Firefox (Flatpak)", ...
        Family family;
        QString configFolder; // relative to the home folder; the browser is found when it exists
        QString manifestFolder; // relative to the home folder
        QString sandboxNote; // why the browser cannot start a host outside its sandbox; empty when it can
    };

    enum class State { InPlace, Missing, PointsElsewhere, Unreadable, Sandboxed };

    struct Finding {
        Browser browser;
        State state;
        QString manifestPath;
        QString line; // what --check prints
    };

    // Every browser this host knows of, per-user folders.
    static QList<Browser> knownBrowsers();
    static QJsonObject manifest(Family family, const QString& hostPath);
    static QString manifestFileName() { return hostName + QStringLiteral(".json"); }

    // The browsers whose configuration folder exists in `home`.
    static QList<Browser> foundBrowsers(const QString& home);
    // Writes the manifest of every browser found in `home` that can start a host; true when all were
    // written. Firefox reads only ~/.mozilla/native-messaging-hosts, also when its profiles live
    // elsewhere, so its manifest is written there whenever a Firefox is found.
    static bool install(const QString& home, const QString& hostPath, QString* error = nullptr);
    // Removes this host's manifests from every known folder in `home`; true when none is left.
    static bool uninstall(const QString& home);
    static QList<Finding> check(const QString& home, const QString& hostPath);
};
