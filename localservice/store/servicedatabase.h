#pragma once

#include <QString>

#include <mutex>

struct sqlite3;

// The service's SQLite file. One connection per process, used under mutex(); the admin commands
// of a second process reach the same file safely through WAL mode and a busy timeout.
class ServiceDatabase {
public:
    explicit ServiceDatabase(const QString& filePath);
    ~ServiceDatabase();
    ServiceDatabase(const ServiceDatabase&) = delete;
    ServiceDatabase& operator=(const ServiceDatabase&) = delete;

    bool open(QString* error);
    sqlite3* handle() const { return m_db; }
    std::mutex& mutex() { return m_mutex; }

    // Plain statements without values (transaction control, schema).
    bool execute(const char* sql);
    qint64 lastInsertId() const;

private:
    bool createSchema();

    QString m_filePath;
    sqlite3* m_db = nullptr;
    std::mutex m_mutex;
};
