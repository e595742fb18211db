/*
 * Reads and writes folders, their ordered member lists and the owner and member change times.
 * Every read goes through select, which joins the owner's email and counts members. Writes that
 * change what an account sees, creating a folder and setting its members, move the folders change
 * time of the affected accounts in the same transaction.
 */
#include "store/folderstore.h"

#include "store/accountstore.h"
#include "store/changeclock.h"
#include "store/servicedatabase.h"
#include "store/sqlitestatement.h"
#include "store/sqlitetransaction.h"

#include <QUuid>

#include <sqlite3.h>

namespace {

// The member count is a subquery per folder. A NULL web name reads as an empty text, which mayRead
// treats as no web name.
const char* const folderColumns
    = "SELECT f.id, f.uuid, f.owner_id, u.email, f.name, f.description, COALESCE(f.web_name, ''), f.tags, "
      "(SELECT COUNT(*) FROM members m WHERE m.folder_id = f.id) "
      "FROM folders f JOIN users u ON u.id = f.owner_id ";

// Column indexes follow folderColumns: 0 is id and 8 is the member count.
Folder readFolder(const SqliteStatement& row)
{
    Folder folder;
    folder.id = row.integer(0);
    folder.uuid = row.text(1);
    folder.ownerId = row.integer(2);
    folder.ownerEmail = row.text(3);
    folder.name = row.text(4);
    folder.description = row.text(5);
    folder.webName = row.text(6);
    folder.tags = row.text(7);
    folder.memberCount = int(row.integer(8));
    return folder;
}

// Expects the caller to hold the lock. max(now, old+1) keeps the time growing; an old value of
// 5000 with a clock at 4000 gives 5001.
bool moveChangeTimeOfUser(ServiceDatabase& db, qint64 userId)
{
    SqliteStatement update(db.handle(), "UPDATE users SET folders_change = max(?, folders_change + 1) WHERE id = ?");
    return update.bind(1, ChangeClock::now()).bind(2, userId).exec();
}

bool moveChangeTimeOfEmail(ServiceDatabase& db, const QString& email)
{
    SqliteStatement update(db.handle(), "UPDATE users SET folders_change = max(?, folders_change + 1) WHERE email = ?");
    return update.bind(1, ChangeClock::now()).bind(2, email).exec();
}

} // namespace

FolderStore::FolderStore(ServiceDatabase& db)
    : m_db(db)
{
}

// The uuid is generated before the lock is taken. On success the folder is filled in with its id,
// owner and a member count of 0.
FolderStore::CreateResult FolderStore::create(const Account& owner, Folder& folder)
{
    folder.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::lock_guard lock(m_db.mutex());
    SqliteTransaction transaction(m_db);
    SqliteStatement insert(m_db.handle(),
        "INSERT INTO folders (uuid, owner_id, name, description, web_name, tags) VALUES (?, ?, ?, ?, ?, ?)");
    insert.bind(1, folder.uuid).bind(2, owner.id).bind(3, folder.name).bind(4, folder.description);
    // An empty web name is stored as NULL, so findByWebName, visibleTo and mayRead all see the
    // folder as having none.
    if (folder.webName.isEmpty())
        insert.bindNull(5);
    else
        insert.bind(5, folder.webName);
    insert.bind(6, folder.tags);
    if (!transaction.isActive())
        return CreateResult::Failed;
    if (!insert.exec())
        return sqlite3_errcode(m_db.handle()) == SQLITE_CONSTRAINT ? CreateResult::WebNameTaken : CreateResult::Failed;
    folder.id = m_db.lastInsertId();
    folder.ownerId = owner.id;
    folder.ownerEmail = owner.email;
    folder.memberCount = 0;
    // The owner's change time moves inside the same transaction, so a new folder is never
    // committed without it.
    if (!moveChangeTimeOfUser(m_db, owner.id) || !transaction.commit())
        return CreateResult::Failed;
    return CreateResult::Created;
}

std::optional<Folder> FolderStore::find(qint64 id)
{
    return findOne("WHERE f.id = ?", [id](SqliteStatement& s) { s.bind(1, id); });
}

std::optional<Folder> FolderStore::findByUuid(const QString& uuid)
{
    return findOne("WHERE f.uuid = ?", [&uuid](SqliteStatement& s) { s.bind(1, uuid); });
}

std::optional<Folder> FolderStore::findByWebName(const QString& webName)
{
    // An empty web name returns no folder without running a query.
    if (webName.isEmpty())
        return std::nullopt;
    return findOne("WHERE f.web_name = ?", [&webName](SqliteStatement& s) { s.bind(1, webName); });
}

QList<Folder> FolderStore::foldersOf(const Account& account)
{
    // ?1 and ?2 are numbered placeholders that match bind(1) and bind(2). A folder appears once
    // even when the account is both its owner and a member.
    return select("WHERE f.owner_id = ?1 OR EXISTS (SELECT 1 FROM members m WHERE m.folder_id = f.id AND m.email = ?2) "
                  "ORDER BY f.id",
        [&account](SqliteStatement& s) { s.bind(1, account.id).bind(2, account.email); });
}

QList<Folder> FolderStore::visibleTo(const Account* viewer)
{
    // Without a viewer, -1 and an empty email are bound, so the owner and member tests match
    // nothing beyond what those values match.
    const qint64 id = viewer ? viewer->id : -1;
    const QString email = viewer ? viewer->email : QString();
    return select("WHERE f.web_name IS NOT NULL OR f.owner_id = ?1 "
                  "OR EXISTS (SELECT 1 FROM members m WHERE m.folder_id = f.id AND m.email = ?2) ORDER BY f.id",
        [id, &email](SqliteStatement& s) { s.bind(1, id).bind(2, email); });
}

FolderStore::Access FolderStore::access(const Folder& folder, const Account& account)
{
    // The owner is recognised without a query, by comparing ids. Members are matched by email.
    if (folder.ownerId == account.id)
        return Access::Owner;
    std::lock_guard lock(m_db.mutex());
    SqliteStatement member(m_db.handle(), "SELECT 1 FROM members WHERE folder_id = ? AND email = ?");
    member.bind(1, folder.id).bind(2, account.email);
    return member.next() ? Access::Member : Access::None;
}

bool FolderStore::mayRead(const Folder& folder, Access access)
{
    // A folder with a web name may be read by anyone, even with no access.
    return !folder.webName.isEmpty() || access != Access::None;
}

QStringList FolderStore::members(qint64 folderId)
{
    std::lock_guard lock(m_db.mutex());
    SqliteStatement select(m_db.handle(), "SELECT email FROM members WHERE folder_id = ? ORDER BY position");
    select.bind(1, folderId);
    QStringList emails;
    while (select.next())
        emails.append(select.text(0));
    return emails;
}

bool FolderStore::setMembers(const Folder& folder, const QStringList& members)
{
    // touched is read before this lock is taken, since members() takes the lock itself. It holds
    // both old and new members, so removed accounts also see the change.
    QStringList touched = this->members(folder.id) + members;
    std::lock_guard lock(m_db.mutex());
    SqliteTransaction transaction(m_db);
    SqliteStatement clear(m_db.handle(), "DELETE FROM members WHERE folder_id = ?");
    if (!transaction.isActive() || !clear.bind(1, folder.id).exec())
        return false;
    // position keeps the order given, which members() returns.
    for (qsizetype i = 0; i < members.size(); ++i) {
        SqliteStatement insert(m_db.handle(), "INSERT INTO members (folder_id, email, position) VALUES (?, ?, ?)");
        if (!insert.bind(1, folder.id).bind(2, members[i]).bind(3, qint64(i)).exec())
            return false;
    }
    if (!moveChangeTimeOfUser(m_db, folder.ownerId))
        return false;
    for (const QString& email : std::as_const(touched)) {
        if (!moveChangeTimeOfEmail(m_db, email))
            return false;
    }
    return transaction.commit();
}

std::optional<Folder> FolderStore::findOne(const char* where, const Binder& bind)
{
    QList<Folder> folders = select(where, bind);
    if (folders.isEmpty())
        return std::nullopt;
    return folders.first();
}

// where is appended to folderColumns, and bind must fill every placeholder that where contains.
QList<Folder> FolderStore::select(const char* where, const Binder& bind)
{
    const QByteArray sql = QByteArray(folderColumns) + where;
    std::lock_guard lock(m_db.mutex());
    SqliteStatement statement(m_db.handle(), sql.constData());
    bind(statement);
    QList<Folder> folders;
    while (statement.next())
        folders.append(readFolder(statement));
    return folders;
}
