/*
 * Opens the process's single SQLite connection, first making the file and any journals owner-only.
 * It then sets WAL, NORMAL sync and foreign keys, and creates any missing table. Stores run their
 * statements on handle() while holding mutex(). execute serves statements without values, and
 * lastInsertId gives the id of this connection's latest insert.
 */
#include "store/servicedatabase.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each table is created only if missing, so opening an existing file keeps its data. The cascades
// act only with foreign_keys on, which open sets before this runs. NOCASE makes e-mail addresses
// and web names unique regardless of ASCII case. A UNIQUE column still allows many NULL web names.
// documents.upload_id has no delete action, so an upload that a document still names cannot be
// deleted.
const char* const schema = R"sql(
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    folders_change INTEGER NOT NULL DEFAULT 0,
    messages_time INTEGER NOT NULL DEFAULT 0,
    notice_text TEXT NOT NULL DEFAULT '',
    notice_url TEXT NOT NULL DEFAULT '',
    version TEXT NOT NULL DEFAULT '',
    version_message TEXT NOT NULL DEFAULT '',
    version_url TEXT NOT NULL DEFAULT '',
    tags TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS kin (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    list TEXT NOT NULL,
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    address TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
    digest BLOB PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    expires INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS folders (
    id INTEGER PRIMARY KEY,
    uuid TEXT NOT NULL UNIQUE,
    owner_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    description TEXT NOT NULL,
    web_name TEXT UNIQUE COLLATE NOCASE,
    tags TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS members (
    folder_id INTEGER NOT NULL REFERENCES folders(id) ON DELETE CASCADE,
    email TEXT NOT NULL COLLATE NOCASE,
    position INTEGER NOT NULL,
    PRIMARY KEY (folder_id, email)
);
CREATE TABLE IF NOT EXISTS uploads (
    id TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    folder_id INTEGER NOT NULL REFERENCES folders(id) ON DELETE CASCADE,
    doc_name TEXT NOT NULL,
    file_name TEXT NOT NULL,
    doc_size INTEGER NOT NULL,
    open INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS upload_files (
    upload_id TEXT NOT NULL REFERENCES uploads(id) ON DELETE CASCADE,
    destination TEXT NOT NULL,
    size INTEGER NOT NULL,
    PRIMARY KEY (upload_id, destination)
);
CREATE TABLE IF NOT EXISTS documents (
    id INTEGER PRIMARY KEY,
    folder_id INTEGER NOT NULL REFERENCES folders(id) ON DELETE CASCADE,
    upload_id TEXT REFERENCES uploads(id),
    name TEXT NOT NULL,
    description TEXT NOT NULL,
    tags TEXT NOT NULL,
    source TEXT NOT NULL,
    width INTEGER NOT NULL,
    height INTEGER NOT NULL,
    notify INTEGER NOT NULL,
    intro INTEGER NOT NULL,
    main_file TEXT NOT NULL
);
)sql";

} // namespace

ServiceDatabase::ServiceDatabase(const QString& filePath)
    : m_filePath(filePath)
{
}

// sqlite3_close accepts a null handle, so a database that never opened is closed without harm.
ServiceDatabase::~ServiceDatabase() { sqlite3_close(m_db); }

bool ServiceDatabase::open(QString* error)
{
    const QByteArray path = m_filePath.toUtf8();
    // The accounts and their files are the owner's alone, whatever the data folder's mode: the file
    // is made private before SQLite opens it, and SQLite gives its journal files the file's mode.
    const int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The mode given to open applies only when the file is created, so fchmod also narrows a file
    // that already existed.
    if (descriptor < 0 || ::fchmod(descriptor, 0600) != 0) {
        *error = QStringLiteral("cannot make the database %1 private: %2")
                     .arg(m_filePath, QString::fromLocal8Bit(std::strerror(errno)));
        if (descriptor >= 0)
            ::close(descriptor);
        return false;
    }
    ::close(descriptor);
    for (const char* journal : { "-wal", "-shm", "-journal" })
        ::chmod((path + journal).constData(), 0600); // those a crash left behind; missing ones are fine
    // FULLMUTEX puts the connection in serialized mode. When opening fails, SQLite may still
    // return a handle; its message is read here and the destructor closes it.
    if (sqlite3_open_v2(
            path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        *error = QStringLiteral("cannot open the database %1: %2")
                     .arg(m_filePath, QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    // Waits up to 10 seconds for a lock held by another connection, such as a second process,
    // before a statement fails as busy.
    sqlite3_busy_timeout(m_db, 10000);
    // WAL with NORMAL sync: a crash can lose the last moments, never corrupt what is stored.
    if (!execute("PRAGMA journal_mode=WAL") || !execute("PRAGMA synchronous=NORMAL")
        || !execute("PRAGMA foreign_keys=ON") || !createSchema()) {
        *error = QStringLiteral("cannot prepare the database %1: %2")
                     .arg(m_filePath, QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    return true;
}

bool ServiceDatabase::execute(const char* sql)
{
    // With no callback, any result rows are dropped. The result only tells whether every statement
    // in the text ran, and the schema text holds several.
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The id belongs to the connection, so it must be read in the same mutex hold as its insert; an
// insert from another thread in between would replace it.
qint64 ServiceDatabase::lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

bool ServiceDatabase::createSchema() { return execute(schema); }
