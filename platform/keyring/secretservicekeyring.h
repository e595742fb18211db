#pragma once

#include "facilities/secretkeyring.h"

#include <chrono>

namespace QKeychain {
class Job;
}

// The desktop's Secret Service keyring. Secrets are filed under a service name, so separate
// programs (or tests) keep apart.
//
// Each call waits for its answer in a local event loop, so it works on a thread whose own loop is
// not running; user input stays queued meanwhile. The keyring client queues all calls of a process
// in one line, so every keyring call of a process belongs on one thread (the agent's main thread).
class SecretServiceKeyring : public SecretKeyring {
public:
    static constexpr std::chrono::milliseconds defaultTimeout { 5000 };

    explicit SecretServiceKeyring(
        const QString& service = QStringLiteral("Norvane Vistrel"), std::chrono::milliseconds timeout = defaultTimeout);

    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    Status read(const QString& name, QByteArray& secret) override;
    Status write(const QString& name, const QByteArray& secret) override;
    Status remove(const QString& name) override;

private:
    Status run(QKeychain::Job* job, QByteArray* secret) const;

    QString m_service;
    std::chrono::milliseconds m_timeout;
};
