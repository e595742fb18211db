/*
 * Owns the stores, which all share one database under the data folder. open must succeed before
 * any store is used, because it starts libsodium, creates the folders and opens the database.
 */
#include "store/servicecore.h"

#include <QDir>

#include <sodium.h>

// Members are built in declaration order, so m_db exists before the stores that keep a reference
// to it.
ServiceCore::ServiceCore(const ServiceOptions& options)
    : m_options(options)
    , m_db(options.dataDir + QStringLiteral("/service.db"))
    , m_accounts(m_db)
    , m_tokens(m_db, options.tokenLifetimeMs)
    , m_folders(m_db)
    , m_documents(m_db)
    , m_uploadArea(options.dataDir + QStringLiteral("/uploads"))
{
}

bool ServiceCore::open(QString* error)
{
    if (sodium_init() < 0) {
        *error = QStringLiteral("the crypto library cannot start");
        return false;
    }
    // Checked before mkpath, so only a folder made now gets owner-only permissions; an existing
    // folder keeps its mode.
    const bool created = !QDir(m_options.dataDir).exists();
    if (!QDir().mkpath(m_options.dataDir) || !QDir().mkpath(m_options.dataDir + QStringLiteral("/uploads"))) {
        *error = QStringLiteral("cannot create the data folder %1").arg(m_options.dataDir);
        return false;
    }
    // Stored files and the database are the users' data: a new data folder is the owner's alone.
    if (created)
        QFile::setPermissions(
            m_options.dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return m_db.open(error);
}
