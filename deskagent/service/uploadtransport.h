#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

class ServiceClient;

// How often a refused chunk is tried before the user is asked, and the pause between tries.
struct UploadRetryPolicy {
    int automaticAttempts = 4;
    int pauseMs = 2000;
};

// File contents to the service's upload end point: one POST per chunk of at most 90000 bytes, each
// compressed when that makes it shorter, retried on failure and finally put to the user. Each chunk
// carries its offset in the file ("QZ-Offset"), so a service that stored a chunk whose answer was lost
// takes the retry as a repeat.
class UploadTransport {
public:
    struct Target {
        QString uploadBaseUrl; // the service's base address + "upload/"
        QString proxyHost;
        QString proxyPort;
    };
    // Asks the user whether to try a refused chunk again; blocks until answered.
    using RetryQuestion = std::function<bool()>;
    // The pause between automatic tries: waits up to `milliseconds`, and returns true at once when the
    // job is cancelled meanwhile (a cancel must not wait the pause out).
    using Pause = std::function<bool(int milliseconds)>;
    using TokenSource = std::function<QString()>;

    static constexpr qsizetype chunkSize = 90000;

    // One chunk as read from the file, and its zlib form when that is shorter. Prepared once, so a
    // retry sends the very same bytes without compressing them again.
    struct Chunk {
        qint64 offset = 0; // where the first byte belongs in the file, before compression
        QByteArray bytes;
        std::optional<QByteArray> compressed;

        static Chunk prepare(qint64 offset, QByteArray bytes);
    };

    UploadTransport(Target target, TokenSource currentToken, const ServiceClient& jobClient,
        const std::atomic<bool>& cancelled, Pause pause, RetryQuestion askRetry,
        UploadRetryPolicy policy = UploadRetryPolicy());

    bool postChunk(const QString& uploadId, const QString& destination, const Chunk& chunk) const;
    // Posts the chunk, retrying as the policy says and then as long as the user wants.
    bool sendChunk(const QString& uploadId, const QString& destination, const Chunk& chunk) const;

private:
    bool attempt(const QString& uploadId, const QString& destination, const Chunk& chunk) const;

    Target m_target;
    TokenSource m_currentToken;
    const ServiceClient& m_jobClient;
    const std::atomic<bool>& m_cancelled;
    Pause m_pause;
    RetryQuestion m_askRetry;
    UploadRetryPolicy m_policy;
};
