#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

class SecretKeyring;

// Keeps the stored password unreadable to anyone but this user. The password is sealed with a
// per-user password key; that key is stored as "Service_PSK" under the product key, itself sealed
// with a key-exchange key that lives only in the user's keyring.
//
// Made for one load or save and dropped afterwards: the keys it fetches are wiped with it.
class PasswordProtection {
public:
    explicit PasswordProtection(SecretKeyring& keyring);
    ~PasswordProtection();
    PasswordProtection(const PasswordProtection&) = delete;
    PasswordProtection& operator=(const PasswordProtection&) = delete;

    // The password's UTF-16LE characters, sealed. Makes (and stores) a password key, and the
    // key-exchange key, when the user has none that opens. Nothing without a usable keyring.
    std::optional<QByteArray> seal(const QString& password);
    // Nothing when the key cannot be had or the bytes were not sealed by it, unchanged.
    std::optional<QString> open(const QByteArray& sealed);

    static QString keyValueName(); // "Service_PSK"
    static QString keyExchangeKeyName(); // the key-exchange key's name in the keyring

private:
    using Key = std::array<unsigned char, 32>;

    bool obtainPasswordKey(bool mayCreate);
    bool openStoredPasswordKey();
    bool createPasswordKey();
    bool obtainExchangeKey(bool mayCreate);

    SecretKeyring& m_keyring;
    bool m_ready = false;
    Key m_passwordKey {};
    bool m_hasPasswordKey = false;
    Key m_exchangeKey {};
    bool m_hasExchangeKey = false;
    bool m_exchangeKeyFetched = false;
    bool m_exchangeKeyMissing = false;
};
