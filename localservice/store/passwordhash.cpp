/*
 * Turns a password into a libsodium hash string that carries its own salt and cost, and checks a
 * password against such a string.
 */
#include "store/passwordhash.h"

#include <sodium.h>

std::optional<QByteArray> PasswordHash::create(const QByteArray& password)
{
    char hash[crypto_pwhash_STRBYTES];
    // A nonzero result means hashing failed, for example for lack of memory, and no hash is
    // returned.
    if (crypto_pwhash_str(hash, password.constData(), size_t(password.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return std::nullopt;
    // The buffer is zero-terminated, so this copies the hash string up to its end.
    return QByteArray(hash);
}

bool PasswordHash::verify(const QByteArray& hash, const QByteArray& password)
{
    // crypto_pwhash_str_verify wants a zero-terminated hash; QByteArray always has one.
    return !hash.isEmpty()
        && crypto_pwhash_str_verify(hash.constData(), password.constData(), size_t(password.size())) == 0;
}
