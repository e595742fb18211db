/*
 * Wraps one prepared statement and latches any failure in m_failed, whether from preparing,
 * binding or stepping. Once failed, later binds and steps do nothing, and exec or failed() reports
 * the failure at the end.
 */
#include "store/sqlitestatement.h"

#include <sqlite3.h>

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql)
{
    // On failure the statement stays null; sqlite3_finalize accepts null, so the destructor stays
    // harmless.
    if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
        m_failed = true;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_statement); }

SqliteStatement& SqliteStatement::bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // this returns. Parameter indexes start at 1.
    if (!m_failed && sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT))
        m_failed = true;
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, qint64 value)
{
    if (!m_failed && sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK)
        m_failed = true;
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, const QByteArray& value)
{
    if (!m_failed
        && sqlite3_bind_blob(m_statement, index, value.constData(), int(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        m_failed = true;
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index)
{
    if (!m_failed && sqlite3_bind_null(m_statement, index) != SQLITE_OK)
        m_failed = true;
    return *this;
}

bool SqliteStatement::next()
{
    if (m_failed)
        return false;
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE ends the rows without fault; any other code, such as SQLITE_BUSY, marks the
    // statement failed.
    if (rc != SQLITE_DONE)
        m_failed = true;
    return false;
}

bool SqliteStatement::exec()
{
    while (next()) { }
    return !m_failed;
}

QString SqliteStatement::text(int column) const
{
    // Column indexes start at 0 and are valid only after next() returned true. The text is fetched
    // before its byte count so that the count describes the UTF-8 form.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
}

qint64 SqliteStatement::integer(int column) const { return sqlite3_column_int64(m_statement, column); }

QByteArray SqliteStatement::blob(int column) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    return QByteArray(data, sqlite3_column_bytes(m_statement, column));
}
