#pragma once

#include "vistrel_core_export.h"

#include <QMutex>
#include <QString>

#include <optional>

// The agent's paths and the service's web addresses, read from the settings files on first use and
// then kept for the life of the object. Safe to use from any thread: one lock guards the kept values,
// and it is never held while files are read.
class VISTREL_CORE_EXPORT AgentSettings {
public:
    struct Proxy {
        QString host;
        QString port; // empty when the proxy text names no port
        bool operator==(const Proxy&) const = default;
    };

    AgentSettings() = default;
    AgentSettings(const AgentSettings&) = delete;
    AgentSettings& operator=(const AgentSettings&) = delete;

    // The one the process shares.
    static AgentSettings& instance();

    QString installFolder() const;
    // "Cache" in the install folder when this user can write there, else the user's own cache
    // ($XDG_CACHE_HOME/vistrel); created when first asked for.
    QString cacheFolder() const;
    // Where the capture and recording tools put their files: the Cache folder of `installFolder` when
    // it exists and this user may write in it, else a folder only this user may enter (made so when
    // needed): $XDG_CACHE_HOME/vistrel, else the runtime folder. Empty when there is none: never the
    // shared temporary folder, never a relative path.
    static QString toolWorkFolder(const QString& installFolder);
    // The pictures the upload window names: share/vistrel/res in `installFolder`.
    QString resourceFolder() const;
    QString picturesFolder() const;
    // The chime played with a notice, installed with the programs.
    QString noticeSoundFile() const;

    QString serviceHost() const;
    quint32 servicePort() const;
    QString serviceBaseAddress() const; // "http://host[:port]/"
    Proxy proxy() const;

    // Addresses of the service; tokens, identifiers and tags go in as they are.
    QString endPointUrl() const;
    QString serviceUrl(const QString& token) const;
    QString newAccountUrl() const;
    QString forgotPasswordUrl() const;
    QString helpUrl(const QString& page) const;
    QString serviceFolderUrl(const QString& folderId, const QString& token) const;
    QString slideshowEditorUrl(const QString& folderId, const QString& token) const;
    QString tagsUrl(const QString& tags, const QString& token) const;
    QString socialKinUrl(const QString& token) const;
    QString videoRecorderUrl() const;

private:
    template <typename T, typename Compute, typename Keep>
    T cached(std::optional<T>& slot, Compute compute, Keep keep) const;
    template <typename T, typename Compute> T cached(std::optional<T>& slot, Compute compute) const;

    mutable QMutex m_mutex;
    mutable std::optional<QString> m_installFolder;
    mutable std::optional<QString> m_cacheFolder;
    mutable std::optional<QString> m_resourceFolder;
    mutable std::optional<QString> m_picturesFolder;
    mutable std::optional<QString> m_serviceHost;
    mutable std::optional<quint32> m_servicePort;
    mutable std::optional<QString> m_serviceBaseAddress;
    mutable std::optional<Proxy> m_proxy;
};
