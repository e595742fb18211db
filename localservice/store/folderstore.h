#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ServiceDatabase;
class SqliteStatement;
struct Account;

struct Folder {
    qint64 id = 0;
    QString uuid;
    qint64 ownerId = 0;
    QString ownerEmail;
    QString name;
    QString description;
    QString webName; // a folder with a web name is public
    QString tags;
    int memberCount = 0;
};

// Folders, their members and who may see them.
class FolderStore {
public:
    enum class Access { None, Member, Owner };
    enum class CreateResult { Created, WebNameTaken, Failed };

    explicit FolderStore(ServiceDatabase& db);

    // Stores a new folder of `owner` (name, description, webName, tags of `folder`) and fills in its id and uuid.
    CreateResult create(const Account& owner, Folder& folder);
    std::optional<Folder> find(qint64 id);
    std::optional<Folder> findByUuid(const QString& uuid);
    std::optional<Folder> findByWebName(const QString& webName);
    // The folders the account owns or is a member of, oldest first.
    QList<Folder> foldersOf(const Account& account);
    // Public folders plus, with a viewer, the viewer's own and shared folders.
    QList<Folder> visibleTo(const Account* viewer);
    Access access(const Folder& folder, const Account& account);
    static bool mayRead(const Folder& folder, Access access);

    QStringList members(qint64 folderId);
    // Replaces the member list (already cleaned by the caller) in one transaction and moves the
    // folders change time of the owner and of everybody who was or becomes a member.
    bool setMembers(const Folder& folder, const QStringList& members);

private:
    using Binder = std::function<void(SqliteStatement&)>;
    std::optional<Folder> findOne(const char* where, const Binder& bind);
    QList<Folder> select(const char* where, const Binder& bind);

    ServiceDatabase& m_db;
};
