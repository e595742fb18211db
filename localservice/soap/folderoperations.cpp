/*
 * Implements the three folder operations for a caller who has already been identified. Each looks
 * up or builds a folder through the service core's folder store and checks the caller's rights or
 * the values sent. It returns a client fault, a server fault when the store fails, or a Result
 * text written by AnswerWriter. The folder UUID, the member array and the Base64 folder info are
 * read from the parsed SoapRequest by parameter name.
 */
#include "soap/folderoperations.h"

#include "core/folderinfo.h"
#include "soap/answerwriter.h"
#include "soap/soaprequest.h"
#include "store/servicecore.h"
#include "store/textlimit.h"

#include <QSet>

namespace {

const QString unknownFolder = QStringLiteral("unknown folder");

} // namespace

FolderOperations::FolderOperations(ServiceCore& core)
    : m_core(core)
{
}

QStringList FolderOperations::cleanMembers(const QStringList& addresses, const QString& ownerEmail)
{
    QStringList members;
    // Seeding the seen set with the owner's case-folded address drops the owner from the list. For
    // example, owner "Ann@x" with input [" bob@x ", "BOB@x", "", "ann@X"] gives ["bob@x"].
    QSet<QString> seen { ownerEmail.toCaseFolded() };
    for (const QString& address : addresses) {
        const QString trimmed = address.trimmed();
        if (trimmed.isEmpty() || seen.contains(trimmed.toCaseFolded()))
            continue;
        // Duplicates are found through case-folded forms, but the first spelling seen is the one
        // kept.
        seen.insert(trimmed.toCaseFolded());
        members.append(trimmed);
    }
    return members;
}

SoapAnswer FolderOperations::getMembers(const Account& caller, const SoapRequest& request)
{
    const std::optional<Folder> folder = m_core.folders().findByUuid(request.text(QStringLiteral("FolderUUID")));
    if (!folder)
        return SoapAnswer::clientFault(unknownFolder);
    // Any access level other than None may read the members, while changing them is limited to the
    // owner below.
    if (m_core.folders().access(*folder, caller) == FolderStore::Access::None)
        return SoapAnswer::clientFault(QStringLiteral("no access to this folder"));
    return SoapAnswer::result(AnswerWriter::members(folder->ownerEmail, m_core.folders().members(folder->id)));
}

SoapAnswer FolderOperations::setMembers(const Account& caller, const SoapRequest& request)
{
    const std::optional<Folder> folder = m_core.folders().findByUuid(request.text(QStringLiteral("FolderUUID")));
    if (!folder)
        return SoapAnswer::clientFault(unknownFolder);
    if (folder->ownerId != caller.id)
        return SoapAnswer::clientFault(QStringLiteral("only the folder's owner may change its members"));
    // Limits are checked on the cleaned list, so dropped duplicates and surrounding spaces do not
    // count against them.
    const QStringList members = cleanMembers(request.items(QStringLiteral("Members")), folder->ownerEmail);
    const QString tooLong = TextLimit::memberAddress.listProblem(members, TextLimit::memberList);
    if (!tooLong.isEmpty())
        return SoapAnswer::clientFault(tooLong);
    if (!m_core.folders().setMembers(*folder, members))
        return SoapAnswer::serverFault(QStringLiteral("the members could not be stored"));
    // The result is the number of addresses stored, which never includes the owner.
    return SoapAnswer::result(QString::number(members.size()));
}

SoapAnswer FolderOperations::createNewFolder(const Account& caller, const SoapRequest& request)
{
    Folder folder;
    // Name and web name are trimmed before the checks, so a name made only of spaces is refused;
    // the description is kept exactly as sent.
    folder.name = request.text(QStringLiteral("Name")).trimmed();
    folder.description = request.text(QStringLiteral("Description"));
    folder.webName = request.text(QStringLiteral("FolderURL")).trimmed();
    if (folder.name.isEmpty())
        return SoapAnswer::clientFault(QStringLiteral("the folder needs a name"));
    // FolderInfo must be Base64 of UTF-8 text that FolderInfo::fromText accepts; only its tags are
    // taken into the folder.
    const std::optional<FolderInfo> info = request.record<FolderInfo>(QStringLiteral("FolderInfo"));
    if (!info)
        return SoapAnswer::clientFault(QStringLiteral("FolderInfo is not a folder info text"));
    folder.tags = info->tags;
    // Fields are checked in the order listed, and only the first one that is too long is reported.
    const QString tooLong = TextLimit::firstProblem(
        { { &folder.name, &TextLimit::folderName }, { &folder.description, &TextLimit::folderDescription },
            { &folder.webName, &TextLimit::webName }, { &folder.tags, &TextLimit::folderTags } });
    if (!tooLong.isEmpty())
        return SoapAnswer::clientFault(tooLong);
    switch (m_core.folders().create(caller, folder)) {
    case FolderStore::CreateResult::WebNameTaken:
        return SoapAnswer::clientFault(QStringLiteral("the web name \"%1\" is already taken").arg(folder.webName));
    case FolderStore::CreateResult::Failed:
        return SoapAnswer::serverFault(QStringLiteral("the folder could not be stored"));
    case FolderStore::CreateResult::Created:
        break;
    }
    // The account is read again instead of using caller, which was loaded before create ran. If
    // the account can no longer be found, an empty change time is sent.
    const std::optional<Account> owner = m_core.accounts().find(caller.id);
    return SoapAnswer::result(AnswerWriter::newFolder(owner ? owner->foldersChangeTime : QString(), folder.uuid));
}
