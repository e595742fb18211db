/*
 * Handles Login, the only operation run without a token. It finds the account by the trimmed user
 * id, verifies the password against the stored hash and issues a session token. It then fills
 * LoginContent from the account's stored values for AnswerWriter::login. Which parts the answer
 * carries depends on the change times the client sent.
 */
#include "soap/loginoperation.h"

#include "soap/answerwriter.h"
#include "soap/soaprequest.h"
#include "store/passwordhash.h"
#include "store/servicecore.h"

LoginOperation::LoginOperation(ServiceCore& core)
    : m_core(core)
{
}

SoapAnswer LoginOperation::run(const SoapRequest& request)
{
    const std::optional<Account> account = m_core.accounts().find(request.text(QStringLiteral("UserID")).trimmed());
    // An unknown user and a wrong password give the same fault text.
    if (!account || !PasswordHash::verify(account->passwordHash, request.text(QStringLiteral("Password")).toUtf8()))
        return SoapAnswer::clientFault(QStringLiteral("access denied"));
    LoginContent content;
    content.token = m_core.tokens().issue(account->id);
    if (content.token.isEmpty())
        return SoapAnswer::serverFault(QStringLiteral("the session could not be stored"));
    content.withMessage
        = !account->noticeText.isEmpty() && request.text(QStringLiteral("LastMessagesTime")) != account->messagesTime;
    content.messageText = account->noticeText;
    content.messageUrl = account->noticeUrl;
    content.lastMessagesTime = account->messagesTime;
    // Any difference, including an empty value from the client, sends the full folder list. Equal
    // times leave foldersChangeTime empty and folders unset.
    if (request.text(QStringLiteral("FoldersChangeTime")) != account->foldersChangeTime) {
        content.foldersChangeTime = account->foldersChangeTime;
        content.folders = m_core.folders().foldersOf(*account);
        content.viewerId = account->id;
    }
    content.version = account->version;
    content.versionMessage = account->versionMessage;
    content.versionUrl = account->versionUrl;
    content.tags = account->tags;
    content.kin.newEntries = m_core.accounts().kin(account->id, AccountStore::KinList::New);
    content.kin.popularEntries = m_core.accounts().kin(account->id, AccountStore::KinList::Popular);
    return SoapAnswer::result(AnswerWriter::login(content));
}
