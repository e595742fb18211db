/*
 * Handles the SOAP upload messages by checking each request against the caller's folder access and
 * the upload's state, then driving the core's document store and upload area. uploadStart stores
 * an open upload with its announced DocSize and returns its id. uploadMultipleFiles writes batches
 * of files into the upload area and records their sizes, uploadEnd settles those files and turns
 * the upload into a document, and uploadCancel drops it. The three calls that work on an existing
 * upload hold the upload area's mutex from the ownership check until their last change. uploadLink
 * stores a document that has a source address and no files.
 */
#include "soap/uploadoperations.h"

#include "core/documentrecord.h"
#include "http/boundedinflate.h"
#include "soap/soaprequest.h"
#include "store/randomtext.h"
#include "store/servicecore.h"
#include "store/textlimit.h"

#include <QSet>

namespace {

// Parses a non-negative byte count after trimming blanks. For example, " 42 " gives 42, while
// "-1", "" and "4k" give nullopt.
std::optional<qint64> sizeFromText(const QString& text)
{
    bool ok = false;
    const qint64 size = text.trimmed().toLongLong(&ok);
    if (!ok || size < 0)
        return std::nullopt;
    return size;
}

// Checks the four free-text fields of a client record against their TextLimit entries. It returns
// the first problem found, or an empty text when every field fits.
QString recordProblem(const DocumentRecord& record)
{
    return TextLimit::firstProblem(
        { { &record.name, &TextLimit::documentName }, { &record.description, &TextLimit::documentDescription },
            { &record.tags, &TextLimit::documentTags }, { &record.sourceAddress, &TextLimit::sourceAddress } });
}

// Shared by storeFiles and uploadEnd for the case where the upload's bytes would exceed the
// DocSize given at uploadStart.
SoapAnswer beyondAnnouncedSize(qint64 total, qint64 docSize)
{
    return SoapAnswer::clientFault(
        QStringLiteral("the upload's files come to %1 bytes, more than the %2 announced at its start")
            .arg(total)
            .arg(docSize));
}

} // namespace

UploadOperations::UploadOperations(ServiceCore& core)
    : m_core(core)
{
}

// Checks are made in order: empty, then a path separator, then length, so only the first refusal
// is reported. It is static so that it needs no store.
QString UploadOperations::documentNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("a file name is empty");
    if (name.contains(u'/') || name.contains(u'\\'))
        return QStringLiteral("the file name \"%1\" must not hold \"/\" or \"\\\"").arg(name);
    if (name.size() > TextLimit::documentName.maxLength()) {
        return QStringLiteral("the file name \"%1\" is longer than %2 characters")
            .arg(name)
            .arg(TextLimit::documentName.maxLength());
    }
    return {};
}

// A folder the caller neither owns nor belongs to as a member is refused. A missing folder and a
// denied one get different fault texts.
std::optional<SoapAnswer> UploadOperations::folderProblem(const Account& caller, const std::optional<Folder>& folder)
{
    if (!folder)
        return SoapAnswer::clientFault(QStringLiteral("unknown folder"));
    if (m_core.folders().access(*folder, caller) == FolderStore::Access::None)
        return SoapAnswer::clientFault(QStringLiteral("no access to this folder"));
    return std::nullopt;
}

// An upload owned by another account gets the same "unknown upload" fault as a missing one. A
// closed upload is refused so that no files are added after uploadEnd.
std::optional<SoapAnswer> UploadOperations::uploadProblem(const Account& caller, const std::optional<Upload>& upload)
{
    if (!upload || upload->userId != caller.id)
        return SoapAnswer::clientFault(QStringLiteral("unknown upload"));
    if (!upload->open)
        return SoapAnswer::clientFault(QStringLiteral("the upload is already finished"));
    return std::nullopt;
}

// Returns the new upload's id as the result. That id is what later calls pass back as UploadID.
SoapAnswer UploadOperations::uploadStart(const Account& caller, const SoapRequest& request)
{
    const std::optional<Folder> folder = m_core.folders().findByUuid(request.text(QStringLiteral("FolderUUID")));
    if (const auto problem = folderProblem(caller, folder))
        return *problem;
    const std::optional<qint64> docSize = sizeFromText(request.text(QStringLiteral("DocSize")));
    if (!docSize)
        return SoapAnswer::clientFault(QStringLiteral("DocSize is not a size"));
    Upload upload;
    // The id is random text rather than a database key, and uploadProblem also ties it to the
    // caller's account.
    upload.id = RandomText::hex(16);
    upload.userId = caller.id;
    upload.folderId = folder->id;
    upload.docName = request.text(QStringLiteral("DocName"));
    upload.fileName = request.text(QStringLiteral("FileName"));
    upload.docSize = *docSize;
    // DocName and FileName are length-checked only after they are copied into the upload, so the
    // fault names the first field that is too long.
    const QString tooLong = TextLimit::firstProblem(
        { { &upload.docName, &TextLimit::documentName }, { &upload.fileName, &TextLimit::fileName } });
    if (!tooLong.isEmpty())
        return SoapAnswer::clientFault(tooLong);
    if (!m_core.documents().addUpload(upload))
        return SoapAnswer::serverFault(QStringLiteral("the upload could not be stored"));
    return SoapAnswer::result(upload.id);
}

// Returns the first bad name as a client fault. An empty FileNames list passes.
SoapAnswer UploadOperations::uploadCheckFileNames(const Account& caller, const SoapRequest& request)
{
    const std::optional<Folder> folder = m_core.folders().findByUuid(request.text(QStringLiteral("FolderUUID")));
    if (const auto problem = folderProblem(caller, folder))
        return *problem;
    for (const QString& name : request.items(QStringLiteral("FileNames"))) {
        const QString problem = documentNameProblem(name);
        if (!problem.isEmpty())
            return SoapAnswer::clientFault(problem);
    }
    return SoapAnswer::empty();
}

// The lock covers both the open-and-owner check and the writes, so a concurrent uploadEnd or
// uploadCancel cannot close the upload in between.
SoapAnswer UploadOperations::uploadMultipleFiles(const Account& caller, const SoapRequest& request)
{
    std::lock_guard lock(m_core.uploadArea().mutex());
    const std::optional<Upload> upload = m_core.documents().upload(request.text(QStringLiteral("UploadID")));
    if (const auto problem = uploadProblem(caller, upload))
        return *problem;
    return storeFiles(*upload, request);
}

// Expects the caller to hold the upload area's mutex. FileNames[i] pairs with FileSizes[i], and
// FileData holds the files back to back in that order, possibly deflated.
SoapAnswer UploadOperations::storeFiles(const Upload& upload, const SoapRequest& request)
{
    const QStringList names = request.items(QStringLiteral("FileNames"));
    const QStringList sizeTexts = request.items(QStringLiteral("FileSizes"));
    if (names.size() != sizeTexts.size()) {
        return SoapAnswer::clientFault(
            QStringLiteral("FileNames has %1 entries but FileSizes has %2").arg(names.size()).arg(sizeTexts.size()));
    }
    // bodyLimit caps the total of one batch, whatever the DocSize of the upload.
    const qsizetype limit = m_core.options().bodyLimit;
    QList<qint64> sizes;
    qint64 total = 0;
    QSet<QString> seen;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString problem = UploadArea::destinationProblem(names[i]);
        if (!problem.isEmpty())
            return SoapAnswer::clientFault(problem);
        // Duplicates are refused so that one destination is not written twice and its old size is
        // not subtracted twice below.
        if (seen.contains(names[i]))
            return SoapAnswer::clientFault(QStringLiteral("the file name \"%1\" is given twice").arg(names[i]));
        seen.insert(names[i]);
        const std::optional<qint64> size = sizeFromText(sizeTexts[i]);
        if (!size)
            return SoapAnswer::clientFault(QStringLiteral("the file size \"%1\" is not a size").arg(sizeTexts[i]));
        // Each size is capped at limit+1 before it is added, so a huge declared size cannot
        // overflow the sum but still pushes it past the limit. With limit 1000 and sizes 5000 and
        // 10, the total is 1001+10=1011, which fails. When the check passes, no size was capped,
        // so total is the exact sum.
        total += qMin(*size, qint64(limit) + 1);
        sizes.append(*size);
    }
    if (total > limit)
        return SoapAnswer::clientFault(QStringLiteral("the files are larger than %1 bytes in all").arg(limit));
    std::optional<QByteArray> data = request.binary(QStringLiteral("FileData"));
    if (!data)
        return SoapAnswer::clientFault(QStringLiteral("FileData is not Base64"));
    const QString compressed = request.text(QStringLiteral("Compressed"));
    // Only "1" and "0" are accepted. Any other value, including an empty one, is refused.
    if (compressed == u"1") {
        // Inflation is bounded by the declared total, so the decompressed output cannot grow past
        // the sizes the client announced.
        data = BoundedInflate::inflate(*data, qsizetype(total));
        if (!data)
            return SoapAnswer::clientFault(
                QStringLiteral("FileData does not inflate to the %1 bytes that FileSizes add up to").arg(total));
    } else if (compressed != u"0") {
        return SoapAnswer::clientFault(QStringLiteral("Compressed must be 1 or 0"));
    }
    // This also catches plain data whose length does not match the declared sizes.
    if (data->size() != total) {
        return SoapAnswer::clientFault(
            QStringLiteral("FileData holds %1 bytes but FileSizes add up to %2").arg(data->size()).arg(total));
    }
    // The batch replaces whole files: what they held before no longer counts.
    qint64 after = m_core.documents().storedBytes(upload.id);
    // For example, with 300 bytes already stored, of which file a holds 100, and a new a of 150
    // bytes, after = 300+150-100 = 350.
    for (qsizetype i = 0; i < names.size(); ++i)
        after += sizes[i] - m_core.documents().recordedSize(upload.id, names[i]);
    if (after > upload.docSize)
        return beyondAnnouncedSize(after, upload.docSize);
    // offset walks through the concatenated data. Each file takes the next sizes[i] bytes.
    qint64 offset = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // A name refused by the upload area is the client's fault. Any other refusal is reported
        // as a server fault.
        const UploadArea::Written written
            = m_core.uploadArea().replace(upload.id, names[i], data->mid(offset, sizes[i]));
        if (written.refusal == UploadArea::Refusal::BadName)
            return SoapAnswer::clientFault(written.error);
        if (written.refusal != UploadArea::Refusal::None)
            return SoapAnswer::serverFault(written.error);
        // The size is recorded after the file is written. recordFile replaces an earlier size for
        // the same name.
        if (!m_core.documents().recordFile(upload.id, names[i], sizes[i]))
            return SoapAnswer::serverFault(QStringLiteral("the files could not be stored"));
        offset += sizes[i];
    }
    return SoapAnswer::empty();
}

// The database row is removed first and the files after it. removeUpload only deletes an open
// upload, so a finished one cannot be cancelled.
SoapAnswer UploadOperations::uploadCancel(const Account& caller, const SoapRequest& request)
{
    std::lock_guard lock(m_core.uploadArea().mutex());
    const std::optional<Upload> upload = m_core.documents().upload(request.text(QStringLiteral("UploadID")));
    if (const auto problem = uploadProblem(caller, upload))
        return *problem;
    if (!m_core.documents().removeUpload(upload->id))
        return SoapAnswer::serverFault(QStringLiteral("the upload could not be removed"));
    m_core.uploadArea().discard(upload->id);
    return SoapAnswer::empty();
}

// Order: check ownership and open state, recheck folder access, validate DocInfo, compare the
// recorded sizes with DocSize, settle the files, then close the upload and insert the document in
// one transaction.
SoapAnswer UploadOperations::uploadEnd(const Account& caller, const SoapRequest& request)
{
    std::lock_guard lock(m_core.uploadArea().mutex());
    const std::optional<Upload> upload = m_core.documents().upload(request.text(QStringLiteral("UploadID")));
    if (const auto problem = uploadProblem(caller, upload))
        return *problem;
    // Folder access is checked again at the end, since membership may have changed since
    // uploadStart.
    if (const auto problem = folderProblem(caller, m_core.folders().find(upload->folderId)))
        return *problem;
    const std::optional<DocumentRecord> record = request.record<DocumentRecord>(QStringLiteral("DocInfo"));
    if (!record)
        return SoapAnswer::clientFault(QStringLiteral("DocInfo is not a document text"));
    if (const QString tooLong = recordProblem(*record); !tooLong.isEmpty())
        return SoapAnswer::clientFault(tooLong);
    // The sizes come from the records made by storeFiles, not from the files on disk.
    const QList<StoredFile> files = m_core.documents().files(upload->id);
    qint64 total = 0;
    for (const StoredFile& file : files)
        total += file.size;
    if (total > upload->docSize)
        return beyondAnnouncedSize(total, upload->docSize);
    QString error;
    if (!m_core.uploadArea().settle(upload->id, files, &error))
        return SoapAnswer::serverFault(error);
    StoredDocument document;
    document.folderId = upload->folderId;
    document.uploadId = upload->id;
    document.mainFile = upload->fileName;
    document.record = *record;
    // An empty name in DocInfo falls back to the DocName given at uploadStart.
    if (document.record.name.isEmpty())
        document.record.name = upload->docName;
    if (!m_core.documents().finishUpload(upload->id, document))
        return SoapAnswer::serverFault(QStringLiteral("the document could not be stored"));
    return SoapAnswer::empty();
}

// Stores a document with no upload id, so it is saved as a link.
SoapAnswer UploadOperations::uploadLink(const Account& caller, const SoapRequest& request)
{
    const std::optional<Folder> folder = m_core.folders().findByUuid(request.text(QStringLiteral("FolderUUID")));
    if (const auto problem = folderProblem(caller, folder))
        return *problem;
    const std::optional<DocumentRecord> record = request.record<DocumentRecord>(QStringLiteral("LinkInfo"));
    if (!record)
        return SoapAnswer::clientFault(QStringLiteral("LinkInfo is not a document text"));
    if (const QString tooLong = recordProblem(*record); !tooLong.isEmpty())
        return SoapAnswer::clientFault(tooLong);
    // An address made only of blanks counts as missing.
    if (record->sourceAddress.trimmed().isEmpty())
        return SoapAnswer::clientFault(QStringLiteral("the link has no address"));
    StoredDocument document;
    document.folderId = folder->id;
    document.record = *record;
    // An unnamed link is shown under its own address.
    if (document.record.name.isEmpty())
        document.record.name = record->sourceAddress;
    if (!m_core.documents().addLink(document))
        return SoapAnswer::serverFault(QStringLiteral("the link could not be stored"));
    return SoapAnswer::empty();
}
