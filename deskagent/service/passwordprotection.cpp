/*
 * Seals and opens a password with libsodium's secretbox under two keys. The password key is stored
 * in the user's settings, wrapped by an exchange key that is kept in the keyring. seal() and
 * open() go through obtainPasswordKey(), which uses a key already opened, else unwraps the stored
 * one, else (for seal() only) makes a new one. Making one may in turn make the exchange key, but
 * only when the keyring answered that it has none. Keys live in fixed arrays that are zeroed on
 * failure and on destruction, and temporary plaintext buffers are wiped.
 */
#include "service/passwordprotection.h"

#include "core/settingsstore.h"
#include "facilities/secretkeyring.h"

#include <QtEndian>

#include <sodium.h>

namespace {

// A sealed value is laid out as nonce, then MAC, then cipher text. A wrapped 32-byte key is
// therefore nonceSize + macSize + 32 bytes, and the size checks below rely on this layout.
constexpr qsizetype nonceSize = crypto_secretbox_NONCEBYTES;
constexpr qsizetype macSize = crypto_secretbox_MACBYTES;

// Sealed form: a fresh random nonce, then the authenticated cipher text.
QByteArray sealBytes(const unsigned char* plain, qsizetype size, const unsigned char* key)
{
    // crypto_secretbox_easy writes macSize + size bytes right after the nonce, which fills the
    // buffer exactly.
    QByteArray sealed(nonceSize + macSize + size, Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, nonceSize);
    crypto_secretbox_easy(nonce + nonceSize, plain, quint64(size), nonce, key);
    return sealed;
}

// Writes sealed.size() - nonceSize - macSize bytes to plain; false when the bytes were altered or
// sealed with another key.
bool openBytes(const QByteArray& sealed, const unsigned char* key, unsigned char* plain)
{
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    // The length passed covers the MAC and the cipher text. Callers make sure `sealed` holds at
    // least nonceSize + macSize bytes.
    return crypto_secretbox_open_easy(plain, nonce + nonceSize, quint64(sealed.size() - nonceSize), nonce, key) == 0;
}

void wipe(QByteArray& bytes)
{
    // Zeroed before clear() releases the storage, so the secret does not linger in freed memory.
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

} // namespace

PasswordProtection::PasswordProtection(SecretKeyring& keyring)
    : m_keyring(keyring)
    , m_ready(sodium_init() >= 0)
{
    static_assert(std::tuple_size_v<Key> == crypto_secretbox_KEYBYTES);
}

PasswordProtection::~PasswordProtection()
{
    sodium_memzero(m_passwordKey.data(), m_passwordKey.size());
    sodium_memzero(m_exchangeKey.data(), m_exchangeKey.size());
}

QString PasswordProtection::keyValueName() { return QStringLiteral("Service_PSK"); }

QString PasswordProtection::keyExchangeKeyName() { return QStringLiteral("Service_KeyExchangeKey"); }

std::optional<QByteArray> PasswordProtection::seal(const QString& password)
{
    if (!obtainPasswordKey(true))
        return std::nullopt;
    // Two bytes per UTF-16 unit in fixed little-endian order. For example, "ab" becomes 4 plain
    // bytes and nonceSize + macSize + 4 sealed bytes.
    QByteArray plain(password.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(password.utf16(), password.size(), plain.data());
    QByteArray sealed
        = sealBytes(reinterpret_cast<const unsigned char*>(plain.constData()), plain.size(), m_passwordKey.data());
    wipe(plain);
    return sealed;
}

std::optional<QString> PasswordProtection::open(const QByteArray& sealed)
{
    // For example, nonceSize + macSize + 6 sealed bytes give 3 characters. A shorter input gives a
    // negative size and is refused.
    const qsizetype plainSize = sealed.size() - nonceSize - macSize;
    // Whole UTF-16 characters only; anything else was never a sealed password.
    if (plainSize < 0 || plainSize % 2 != 0 || !obtainPasswordKey(false))
        return std::nullopt;
    QByteArray plain(plainSize, Qt::Uninitialized);
    std::optional<QString> password;
    // On a failed check `password` stays empty, and the plain buffer is still wiped.
    if (openBytes(sealed, m_passwordKey.data(), reinterpret_cast<unsigned char*>(plain.data()))) {
        QString text(plainSize / 2, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(plain.constData(), text.size(), text.data());
        password = text;
    }
    wipe(plain);
    return password;
}

bool PasswordProtection::obtainPasswordKey(bool mayCreate)
{
    if (!m_ready)
        return false;
    if (m_hasPasswordKey || openStoredPasswordKey())
        return true;
    return mayCreate && createPasswordKey();
}

bool PasswordProtection::openStoredPasswordKey()
{
    const auto stored = SettingsStore::readBinary(SettingsHive::Hive::User, SettingsStore::rootKey(), keyValueName());
    // The stored value is read first, so the keyring is not asked when nothing is stored. Only the
    // exact size of a wrapped key is accepted.
    if (!stored || stored->size() != nonceSize + macSize + qsizetype(m_passwordKey.size()) || !obtainExchangeKey(false))
        return false;
    m_hasPasswordKey = openBytes(*stored, m_exchangeKey.data(), m_passwordKey.data());
    if (!m_hasPasswordKey)
        sodium_memzero(m_passwordKey.data(), m_passwordKey.size());
    return m_hasPasswordKey;
}

bool PasswordProtection::createPasswordKey()
{
    // The exchange key comes first, because the new password key is stored wrapped by it. A stored
    // value that did not open is overwritten.
    if (!obtainExchangeKey(true))
        return false;
    Key key;
    randombytes_buf(key.data(), key.size());
    const QByteArray wrapped = sealBytes(key.data(), qsizetype(key.size()), m_exchangeKey.data());
    // The key is adopted only once it is stored, so no password is sealed under a key that is not
    // kept.
    if (SettingsStore::writeBinary(SettingsHive::Hive::User, SettingsStore::rootKey(), keyValueName(), wrapped)) {
        m_passwordKey = key;
        m_hasPasswordKey = true;
    }
    sodium_memzero(key.data(), key.size());
    return m_hasPasswordKey;
}

bool PasswordProtection::obtainExchangeKey(bool mayCreate)
{
    if (!m_exchangeKeyFetched) {
        // Asked once per object: a keyring that timed out is not waited for a second time.
        m_exchangeKeyFetched = true;
        QByteArray secret;
        const SecretKeyring::Status status = m_keyring.read(keyExchangeKeyName(), secret);
        // Anything other than exactly 32 bytes is unusable.
        const bool usable = status == SecretKeyring::Status::Ok && secret.size() == qsizetype(m_exchangeKey.size());
        if (usable)
            std::copy(secret.cbegin(), secret.cend(), m_exchangeKey.begin());
        m_hasExchangeKey = usable;
        // Only a keyring that answered may get a new key; a silent one may still hold the real one.
        m_exchangeKeyMissing
            = status == SecretKeyring::Status::NotFound || (status == SecretKeyring::Status::Ok && !usable);
        wipe(secret);
    }
    // The fetched result is returned as is when a key is held, when creation is not allowed, or
    // when the keyring did not report the key missing.
    if (m_hasExchangeKey || !mayCreate || !m_exchangeKeyMissing)
        return m_hasExchangeKey;

    // Cleared before writing, so each object tries to create a key at most once.
    m_exchangeKeyMissing = false;
    randombytes_buf(m_exchangeKey.data(), m_exchangeKey.size());
    QByteArray secret(reinterpret_cast<const char*>(m_exchangeKey.data()), qsizetype(m_exchangeKey.size()));
    m_hasExchangeKey = m_keyring.write(keyExchangeKeyName(), secret) == SecretKeyring::Status::Ok;
    wipe(secret);
    if (!m_hasExchangeKey)
        sodium_memzero(m_exchangeKey.data(), m_exchangeKey.size());
    return m_hasExchangeKey;
}
