#pragma once

// The file names of a morsel's resources in its companion folder. A name is the address's own file
// name, percent-decoded, with every character that is unsafe in a file name or a reference made "-"
// (the seventeen `&:|*?!\/<>%@^#$~"`, control characters, leading dots, device names), cut to a
// length every file system takes. In one save each address gets one name; a new morsel never
// overwrites a file of another address ("1-photo.jpg", "2-photo.jpg", ...); an older morsel reuses
// the copies already in its folder. Not thread-safe; one per save.
#include <QDir>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

class ResourceNamer {
public:
    struct Claim {
        QString name;
        bool copy = false; // false: the file of that name is already there and is used as it is
    };

    ResourceNamer(const QString& folder, bool newMorsel);

    // The name an address proposes: the file name of its path, or "file" when it has none.
    static QString proposedName(const QUrl& address);
    static QString safeName(const QString& proposed);

    // The name to store the address under; suffix (".css", ".js") is added when the name lacks it.
    // None when no free name can be found.
    std::optional<Claim> claim(const QUrl& address, const QString& proposed, const QString& suffix = {});

private:
    bool isTaken(const QString& name) const;

    QDir m_folder;
    bool m_newMorsel;
    QHash<QUrl, QString> m_claimed;
    QSet<QString> m_taken; // lower case: names given in this save
};
