#include "store/sqlitetransaction.h"

#include "store/servicedatabase.h"

SqliteTransaction::SqliteTransaction(ServiceDatabase& db)
    : m_db(db)
{
    // IMMEDIATE takes the write lock at once, so two processes never deadlock on an upgrade.
    m_active = m_db.execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    if (m_active)
        m_db.execute("ROLLBACK");
}

bool SqliteTransaction::commit()
{
    if (!m_active || !m_db.execute("COMMIT"))
        return false;
    m_active = false;
    return true;
}
