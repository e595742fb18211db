#pragma once

#include "vistrel_platform_export.h"

#include <QString>
#include <QStringList>

#include <optional>

// An application's desktop entry: where it is and the command it starts. Only the keys the
// launcher needs are read.
class VISTREL_PLATFORM_EXPORT DesktopEntry {
public:
    // The entry with this desktop file id ("firefox.desktop") in the applications folders of the
    // XDG data folders, the user's first; nothing when there is none or the id is not a file name.
    static std::optional<DesktopEntry> find(const QString& desktopId);
    static std::optional<DesktopEntry> read(const QString& filePath);

    QString filePath() const { return m_filePath; }
    QString name() const { return m_name; }
    QString icon() const { return m_icon; }
    QString exec() const { return m_exec; }

    // Program and arguments of the Exec line with its field codes filled in. The address fills a
    // file or URL field code as one argument, or is added as the last one when there is no such
    // code. Empty when the line is unusable, or when the address would read as an option.
    QStringList command(const QString& address) const;
    // The same without any address: how to start the application on its own.
    QStringList command() const;

private:
    std::optional<QStringList> expandWord(const QString& word, const QString& address, bool& addressUsed) const;
    std::optional<QStringList> expand(const QString& address) const;

    QString m_filePath;
    QString m_name;
    QString m_icon;
    QString m_exec;
};
