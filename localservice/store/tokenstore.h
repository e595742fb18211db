#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class ServiceDatabase;

// Session tokens. Only a digest of each token is stored: the tokens themselves are secrets.
class TokenStore {
public:
    TokenStore(ServiceDatabase& db, qint64 lifetimeMs);

    // A new random token for the user, or an empty text when it could not be stored.
    QString issue(qint64 userId);
    // The user the token belongs to while it has not expired.
    std::optional<qint64> userFor(const QString& token);

private:
    static QByteArray digest(const QString& token);

    ServiceDatabase& m_db;
    qint64 m_lifetimeMs;
};
