#pragma once

#include <QByteArray>

#include <optional>

// Salted, slow password hashes (libsodium's Argon2id string form); passwords are never stored.
class PasswordHash {
public:
    static std::optional<QByteArray> create(const QByteArray& password);
    static bool verify(const QByteArray& hash, const QByteArray& password);
};
