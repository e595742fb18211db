#include "service/uploadtransport.h"

#include "service/connectionsettings.h"
#include "service/httppost.h"
#include "service/serviceclient.h"
#include "service/uploadcompression.h"

namespace {

// A header value must stay one header: a name carrying a line break could forge others.
bool isSafeHeaderValue(const QByteArray& value)
{
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

}

UploadTransport::UploadTransport(Target target, TokenSource currentToken, const ServiceClient& jobClient,
    const std::atomic<bool>& cancelled, Pause pause, RetryQuestion askRetry, UploadRetryPolicy policy)
    : m_target(std::move(target))
    , m_currentToken(std::move(currentToken))
    , m_jobClient(jobClient)
    , m_cancelled(cancelled)
    , m_pause(std::move(pause))
    , m_askRetry(std::move(askRetry))
    , m_policy(policy)
{
}

UploadTransport::Chunk UploadTransport::Chunk::prepare(qint64 offset, QByteArray bytes)
{
    auto compressed = UploadCompression::compress(bytes);
    return { offset, std::move(bytes), std::move(compressed) };
}

bool UploadTransport::postChunk(const QString& uploadId, const QString& destination, const Chunk& chunk) const
{
    const QByteArray token = m_currentToken().toUtf8();
    const QByteArray destinationBytes = destination.toUtf8();
    if (!isSafeHeaderValue(token) || !isSafeHeaderValue(destinationBytes))
        return false;

    HttpPost post;
    if (!post.isValid())
        return false;
    post.setUrl(m_target.uploadBaseUrl + uploadId);
    post.setProxy(m_target.proxyHost, m_target.proxyPort);
    // A chunk has the same overall deadline as a service call: a dripping server cannot hold it.
    post.setTimeLimit(ConnectionSettings::defaultTimeLimitMs);
    post.addHeader("QZ-Token: " + token);
    post.addHeader("QZ-Destination: " + destinationBytes);
    post.addHeader("QZ-Offset: " + QByteArray::number(chunk.offset));
    if (chunk.compressed)
        post.addHeader("QZ-Compressed: 1");
    post.addHeader("Content-Type: application/octet-stream");
    post.addHeader("Expect:");
    // Only the result header counts; the status code does not.
    return post.perform(chunk.compressed.value_or(chunk.bytes)) && post.responseHeaders().contains("QZ-Result");
}

bool UploadTransport::attempt(const QString& uploadId, const QString& destination, const Chunk& chunk) const
{
    return postChunk(uploadId, destination, chunk) && m_jobClient.lastError().isEmpty();
}

bool UploadTransport::sendChunk(const QString& uploadId, const QString& destination, const Chunk& chunk) const
{
    for (int attempts = 1;; ++attempts) {
        if (m_cancelled)
            return false; // a cancelled job does not wait out its retries
        if (attempt(uploadId, destination, chunk))
            return true;
        if (attempts >= m_policy.automaticAttempts)
            break;
        if (m_pause && m_pause(m_policy.pauseMs))
            return false; // cancelled during the pause
    }
    while (m_askRetry && m_askRetry()) {
        if (attempt(uploadId, destination, chunk))
            return true;
    }
    return false;
}
