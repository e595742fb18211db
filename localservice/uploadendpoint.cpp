/*
 * Answers one chunk of an upload. The token must name a user, the destination must decode as UTF-8
 * and pass the area's name check, and the upload must belong to that user and still be open. store
 * then inflates the body when asked, appends it and records the new length. A refusal carries a
 * status and a one-line reason; only accepted() adds the QZ-Result header.
 */
#include "uploadendpoint.h"

#include "boundedinflate.h"
#include "servicecore.h"

#include <QStringDecoder>

UploadEndpoint::UploadEndpoint(ServiceCore& core)
    : m_core(core)
{
}

HttpReply UploadEndpoint::accepted()
{
    HttpReply reply;
    reply.body = "OK\n";
    reply.headers.append(qMakePair(QByteArray("QZ-Result"), QByteArray("OK")));
    return reply;
}

HttpReply UploadEndpoint::refused(int status, const QString& reason)
{
    HttpReply reply;
    reply.status = status;
    reply.body = reason.toUtf8() + '\n';
    return reply;
}

HttpReply UploadEndpoint::receive(const QString& uploadId, const QByteArray& token, const QByteArray& destination,
    const QByteArray& compressed, const QByteArray& body)
{
    const std::optional<qint64> userId = m_core.tokens().userFor(QString::fromUtf8(token));
    if (!userId)
        return refused(401, QStringLiteral("invalid token"));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString name = utf8.decode(destination);
    if (utf8.hasError())
        return refused(400, QStringLiteral("the destination name is not UTF-8"));
    const QString problem = UploadArea::destinationProblem(name);
    if (!problem.isEmpty())
        return refused(400, problem);
    // The lock is taken after the checks that need no shared state and is held through store. The
    // open check, the append and the recording therefore run with no other holder of the area's
    // mutex in between.
    std::lock_guard lock(m_core.uploadArea().mutex());
    const std::optional<Upload> upload = m_core.documents().upload(uploadId);
    // An upload that belongs to another user gets the same 404 as one that does not exist.
    if (!upload || upload->userId != *userId)
        return refused(404, QStringLiteral("unknown upload"));
    if (!upload->open)
        return refused(409, QStringLiteral("the upload is already finished"));
    return store(upload->id, name, compressed, body);
}

HttpReply UploadEndpoint::store(
    const QString& uploadId, const QString& destination, const QByteArray& compressed, const QByteArray& body)
{
    std::optional<QByteArray> bytes = body;
    // Only the text "1", with any surrounding whitespace, marks the body as compressed. Any other
    // value stores the body as it is.
    if (compressed.trimmed() == "1") {
        // The inflated size is bounded by the body limit. A damaged stream and one that would
        // exceed the limit both give nullopt.
        bytes = BoundedInflate::inflate(body, m_core.options().bodyLimit);
        if (!bytes)
            return refused(400, QStringLiteral("the compressed body is damaged or too large"));
    }
    qint64 size = 0;
    QString error;
    if (!m_core.uploadArea().append(uploadId, destination, *bytes, &size, &error))
        return refused(500, error);
    // The size recorded is the file's whole length after the append, not the chunk's length.
    if (!m_core.documents().recordFile(uploadId, destination, size))
        return refused(500, QStringLiteral("the file could not be recorded"));
    return accepted();
}
