/*
 * Draws random bytes from libsodium, which ServiceCore::open starts, and encodes them. For
 * example, 32 bytes give 43 Base64url characters or 64 hex digits.
 */
#include "store/randomtext.h"

#include <QByteArray>

#include <sodium.h>

QString RandomText::urlSafe(int bytes)
{
    return QString::fromLatin1(
        randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString RandomText::hex(int bytes) { return QString::fromLatin1(randomBytes(bytes).toHex()); }

QByteArray RandomText::randomBytes(int bytes)
{
    // Left uninitialized because randombytes_buf overwrites every byte.
    QByteArray out(bytes, Qt::Uninitialized);
    randombytes_buf(out.data(), size_t(out.size()));
    return out;
}
