/*
 * Stores accounts in the users table and two ordered lists per account in the kin table, all
 * through the shared database handle. Each method takes the database mutex for the duration of its
 * statements. setKin looks the account up before taking the lock, because find takes that lock
 * itself. Change times are kept as integers and handed out as text.
 */
#include "store/accountstore.h"

#include "store/changeclock.h"
#include "store/servicedatabase.h"
#include "store/sqlitestatement.h"
#include "store/sqlitetransaction.h"

#include <QStringList>

#include <sqlite3.h>

namespace {

// The list column holds "new" or "pop". kin() filters on the same text, so both must stay in step.
const char* listName(AccountStore::KinList list) { return list == AccountStore::KinList::New ? "new" : "pop"; }

// Expects the caller to hold the mutex and an open transaction. position keeps each list in the
// order given: the first entry is 0, the second 1.
bool insertKin(ServiceDatabase& db, qint64 userId, AccountStore::KinList list, const QList<ProfileEntry>& entries)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        SqliteStatement insert(
            db.handle(), "INSERT INTO kin (user_id, list, position, name, address) VALUES (?, ?, ?, ?, ?)");
        insert.bind(1, userId).bind(2, QString::fromLatin1(listName(list))).bind(3, qint64(i));
        insert.bind(4, entries[i].name).bind(5, entries[i].address);
        if (!insert.exec())
            return false;
    }
    return true;
}

} // namespace

AccountStore::AccountStore(ServiceDatabase& db)
    : m_db(db)
{
}

// The hash is stored as Latin-1 text. A constraint failure on insert is reported as Exists, and
// any other failure as Failed.
AccountStore::AddResult AccountStore::add(const QString& email, const QByteArray& passwordHash)
{
    std::lock_guard lock(m_db.mutex());
    SqliteStatement insert(m_db.handle(), "INSERT INTO users (email, password_hash) VALUES (?, ?)");
    insert.bind(1, email).bind(2, QString::fromLatin1(passwordHash));
    if (insert.exec())
        return AddResult::Added;
    return sqlite3_errcode(m_db.handle()) == SQLITE_CONSTRAINT ? AddResult::Exists : AddResult::Failed;
}

std::optional<Account> AccountStore::find(const QString& email) { return findWhere("WHERE email = ?", &email, 0); }

std::optional<Account> AccountStore::find(qint64 id) { return findWhere("WHERE id = ?", nullptr, id); }

// where completes the SELECT and must contain exactly one placeholder. The email is bound when one
// is given, and the id otherwise.
std::optional<Account> AccountStore::findWhere(const char* where, const QString* email, qint64 id)
{
    const QByteArray sql = QByteArray("SELECT id, email, password_hash, folders_change, messages_time, notice_text, "
                                      "notice_url, version, version_message, version_url, tags FROM users ")
        + where;
    std::lock_guard lock(m_db.mutex());
    SqliteStatement select(m_db.handle(), sql.constData());
    if (email)
        select.bind(1, *email);
    else
        select.bind(1, id);
    if (!select.next())
        return std::nullopt;
    Account account;
    account.id = select.integer(0);
    account.email = select.text(1);
    account.passwordHash = select.text(2).toLatin1();
    // Both change times are integers in the table and are turned into text here; 1000 becomes
    // "1000".
    account.foldersChangeTime = QString::number(select.integer(3));
    account.messagesTime = QString::number(select.integer(4));
    account.noticeText = select.text(5);
    account.noticeUrl = select.text(6);
    account.version = select.text(7);
    account.versionMessage = select.text(8);
    account.versionUrl = select.text(9);
    account.tags = select.text(10);
    return account;
}

bool AccountStore::setNotice(const QString& email, const QString& text, const QString& url)
{
    // A new notice moves the account's messages time, so every client shows it once more.
    const qint64 now = ChangeClock::now();
    std::lock_guard lock(m_db.mutex());
    // max(now, old+1) makes the time always grow. With an old value of 1000 and a clock reading
    // 900, the result is 1001.
    SqliteStatement update(m_db.handle(),
        "UPDATE users SET notice_text = ?, notice_url = ?, messages_time = max(?, messages_time + 1) WHERE email = ?");
    update.bind(1, text).bind(2, url).bind(3, now).bind(4, email);
    // No matching email changes 0 rows, so a missing account gives false rather than a silent
    // success.
    return update.exec() && sqlite3_changes(m_db.handle()) == 1;
}

bool AccountStore::setVersion(const QString& email, const QString& version, const QString& message, const QString& url)
{
    return updateTexts("UPDATE users SET version = ?, version_message = ?, version_url = ? WHERE email = ?", email,
        { version, message, url });
}

bool AccountStore::setTags(const QString& email, const QString& tags)
{
    return updateTexts("UPDATE users SET tags = ? WHERE email = ?", email, { tags });
}

// Binds values to placeholders 1..n in order, then the email to n+1. Each sql passed here must end
// with "WHERE email = ?".
bool AccountStore::updateTexts(const char* sql, const QString& email, const QStringList& values)
{
    std::lock_guard lock(m_db.mutex());
    SqliteStatement update(m_db.handle(), sql);
    int index = 1;
    for (const QString& value : values)
        update.bind(index++, value);
    update.bind(index, email);
    return update.exec() && sqlite3_changes(m_db.handle()) == 1;
}

bool AccountStore::setKin(
    const QString& email, const QList<ProfileEntry>& newList, const QList<ProfileEntry>& popularList)
{
    const std::optional<Account> account = find(email);
    if (!account)
        return false;
    std::lock_guard lock(m_db.mutex());
    SqliteTransaction transaction(m_db);
    SqliteStatement clear(m_db.handle(), "DELETE FROM kin WHERE user_id = ?");
    clear.bind(1, account->id);
    // The steps short-circuit: the old rows are deleted, both lists inserted and the transaction
    // committed only if every earlier step succeeded.
    return transaction.isActive() && clear.exec() && insertKin(m_db, account->id, KinList::New, newList)
        && insertKin(m_db, account->id, KinList::Popular, popularList) && transaction.commit();
}

// Rows come back sorted by position, in the order setKin stored them.
QList<ProfileEntry> AccountStore::kin(qint64 userId, KinList list)
{
    std::lock_guard lock(m_db.mutex());
    SqliteStatement select(
        m_db.handle(), "SELECT name, address FROM kin WHERE user_id = ? AND list = ? ORDER BY position");
    select.bind(1, userId).bind(2, QString::fromLatin1(listName(list)));
    QList<ProfileEntry> entries;
    while (select.next()) {
        ProfileEntry entry;
        entry.name = select.text(0);
        entry.address = select.text(1);
        entries.append(entry);
    }
    return entries;
}
