/*
 * Issues session tokens and maps them back to user ids. Both methods hash the token with
 * libsodium's generic hash and work on the tokens table under the database mutex, so only digests
 * are written. Each token stays valid for the lifetime given at construction, 24 hours by default.
 */
#include "store/tokenstore.h"

#include "store/randomtext.h"
#include "store/servicedatabase.h"
#include "store/sqlitestatement.h"

#include <QDateTime>

#include <sodium.h>

TokenStore::TokenStore(ServiceDatabase& db, qint64 lifetimeMs)
    : m_db(db)
    , m_lifetimeMs(lifetimeMs)
{
}

QString TokenStore::issue(qint64 userId)
{
    // 32 random bytes give a 43-character token.
    const QString token = RandomText::urlSafe(32);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard lock(m_db.mutex());
    // Expired rows are removed on every issue, under the same lock as the insert; a failed prune
    // is ignored.
    SqliteStatement prune(m_db.handle(), "DELETE FROM tokens WHERE expires <= ?");
    prune.bind(1, now).exec();
    SqliteStatement insert(m_db.handle(), "INSERT INTO tokens (digest, user_id, expires) VALUES (?, ?, ?)");
    insert.bindBlob(1, digest(token)).bind(2, userId).bind(3, now + m_lifetimeMs);
    return insert.exec() ? token : QString();
}

std::optional<qint64> TokenStore::userFor(const QString& token)
{
    if (token.isEmpty())
        return std::nullopt;
    std::lock_guard lock(m_db.mutex());
    // The expiry must be strictly later than now, matching the prune's <=, so a token stops being
    // valid at the same millisecond it becomes prunable.
    SqliteStatement select(m_db.handle(), "SELECT user_id FROM tokens WHERE digest = ? AND expires > ?");
    select.bindBlob(1, digest(token)).bind(2, QDateTime::currentMSecsSinceEpoch());
    if (!select.next())
        return std::nullopt;
    return select.integer(0);
}

QByteArray TokenStore::digest(const QString& token)
{
    const QByteArray bytes = token.toUtf8();
    QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()),
        reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()), nullptr, 0);
    return out;
}
