/*
 * Checks and stores one uploaded chunk. receive validates the token, destination name and offset
 * text, then takes the upload area's mutex and looks up the upload. Lookup, size check, write and
 * recording all run under that lock. store works out where the chunk goes and how large the upload
 * would become. It inflates compressed bodies within the room the announced size leaves, writes
 * through UploadArea and records the new file size in DocumentStore. Every refusal becomes a
 * plain-text reply without the QZ-Result header.
 */
#include "http/uploadendpoint.h"

#include "http/boundedinflate.h"
#include "store/servicecore.h"

#include <csignal>

namespace {

// Bad names map to 400, gaps and differing content to 409, and Failed to 500. None also falls to
// 500, but store only calls this when the refusal is not None.
int statusFor(UploadArea::Refusal refusal)
{
    switch (refusal) {
    case UploadArea::Refusal::BadName:
        return 400;
    case UploadArea::Refusal::Gap:
    case UploadArea::Refusal::Different:
        return 409;
    case UploadArea::Refusal::None:
    case UploadArea::Refusal::Failed:
        break;
    }
    return 500;
}

} // namespace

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

// Example: " 1024 " trims to "1024" and gives 1024. "-5", "1e3" and an empty header give nullopt.
// So does a 19-digit value, which is turned away before toLongLong could overflow.
std::optional<qint64> UploadEndpoint::offsetFromText(const QByteArray& text)
{
    const QByteArray digits = text.trimmed();
    // 18 digits stay below the largest qint64.
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return digits.toLongLong();
}

HttpReply UploadEndpoint::receive(const UploadChunk& chunk)
{
    const std::optional<qint64> userId = m_core.tokens().userFor(QString::fromUtf8(chunk.token));
    if (!userId)
        return refused(401, QStringLiteral("invalid token"));
    QString name;
    const QString problem = UploadArea::destinationProblem(chunk.destination, &name);
    if (!problem.isEmpty())
        return refused(400, problem);
    // The offset text is checked here, before the lock, so store can dereference offsetFromText
    // without checking again.
    if (chunk.offset && !offsetFromText(*chunk.offset))
        return refused(400, QStringLiteral("QZ-Offset is not a byte offset"));
    // Held through store as well, so another receive call cannot change this upload's recorded
    // sizes between the check and the write.
    std::lock_guard lock(m_core.uploadArea().mutex());
    const std::optional<Upload> upload = m_core.documents().upload(chunk.uploadId);
    if (!upload || upload->userId != *userId)
        return refused(404, QStringLiteral("unknown upload"));
    if (!upload->open)
        return refused(409, QStringLiteral("the upload is already finished"));
    return store(*upload, name, chunk);
}

HttpReply UploadEndpoint::store(const Upload& upload, const QString& destination, const UploadChunk& chunk)
{
    DocumentStore& documents = m_core.documents();
    const qint64 recorded = documents.recordedSize(upload.id, destination);
    // Without QZ-Offset the chunk is placed at the file's recorded end.
    const qint64 offset = chunk.offset ? *offsetFromText(*chunk.offset) : recorded;
    // others is the bytes already stored for this upload's other files. Example: stored 700 with
    // 300 recorded for this file gives others 400.
    const qint64 others = documents.storedBytes(upload.id) - recorded;
    std::optional<QByteArray> bytes = chunk.body;
    if (chunk.compressed.trimmed() == "1") {
        // Never inflated past what the announced size leaves for this chunk.
        const qint64 room = qMax<qint64>(0, upload.docSize - others - offset);
        const qsizetype limit = qsizetype(qMin<qint64>(m_core.options().bodyLimit, room));
        bytes = BoundedInflate::inflate(chunk.body, limit);
        // A failure with the room as the limit is reported as 413 with the room. A failure at the
        // full body limit is reported as 400.
        if (!bytes && limit < m_core.options().bodyLimit) {
            return refused(413,
                QStringLiteral("the compressed body is damaged or holds more than the %1 bytes left of the size "
                               "announced at the upload's start")
                    .arg(room));
        }
        if (!bytes)
            return refused(400, QStringLiteral("the compressed body is damaged or too large"));
    }
    // Example: 400 + max(300, 300 + 300) = 1000, which is accepted. One more byte makes 1001 and
    // gives 413. A chunk that starts past the recorded end is not measured here; writeAt decides
    // it.
    const qint64 total = others + qMax(recorded, offset + bytes->size());
    if (offset <= recorded && total > upload.docSize) {
        return refused(413,
            QStringLiteral("the upload would hold %1 bytes, more than the %2 announced at its start")
                .arg(total)
                .arg(upload.docSize));
    }
    const UploadArea::Written written = m_core.uploadArea().writeAt(upload.id, destination, recorded, offset, *bytes);
    if (written.refusal != UploadArea::Refusal::None)
        return refused(statusFor(written.refusal), written.error);
    // The chunk is on disk but not yet recorded when the process dies, which is the test crash
    // mode.
    if (chunk.dieAfterWrite)
        ::raise(SIGKILL);
    if (!documents.recordFile(upload.id, destination, written.size))
        return refused(500, QStringLiteral("the file could not be recorded"));
    return accepted();
}
