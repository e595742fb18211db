#pragma once

class ServiceDatabase;

// A write transaction that rolls back unless commit() succeeded. The caller holds the database mutex.
class SqliteTransaction {
public:
    explicit SqliteTransaction(ServiceDatabase& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    bool isActive() const { return m_active; }
    bool commit();

private:
    ServiceDatabase& m_db;
    bool m_active = false;
};
