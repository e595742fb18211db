/*
 * Routes each parsed request to the object that implements its operation. Login goes straight to
 * LoginOperation. Every other request must carry a Token that the token store maps to a user id
 * whose account still exists. That account is then passed as the caller to the folder or upload
 * operations.
 */
#include "soap/operationhandler.h"

#include "soap/soaprequest.h"
#include "store/servicecore.h"

// The three operation objects share the one ServiceCore reference handed in here.
OperationHandler::OperationHandler(ServiceCore& core)
    : m_core(core)
    , m_login(core)
    , m_folders(core)
    , m_uploads(core)
{
}

SoapAnswer OperationHandler::handle(const SoapRequest& request)
{
    if (request.operation() == u"Login")
        return m_login.run(request);
    const std::optional<qint64> userId = m_core.tokens().userFor(request.text(QStringLiteral("Token")));
    // An unknown token and a token whose account is gone give the same fault.
    const std::optional<Account> caller = userId ? m_core.accounts().find(*userId) : std::nullopt;
    if (!caller)
        return SoapAnswer::clientFault(QStringLiteral("invalid token"));
    return dispatch(*caller, request);
}

SoapAnswer OperationHandler::dispatch(const Account& caller, const SoapRequest& request)
{
    const QString& operation = request.operation();
    if (operation == u"GetMembers")
        return m_folders.getMembers(caller, request);
    if (operation == u"SetMembers")
        return m_folders.setMembers(caller, request);
    if (operation == u"CreateNewFolder")
        return m_folders.createNewFolder(caller, request);
    if (operation == u"UploadStart")
        return m_uploads.uploadStart(caller, request);
    if (operation == u"UploadCheckFileNames")
        return m_uploads.uploadCheckFileNames(caller, request);
    if (operation == u"UploadMultipleFiles")
        return m_uploads.uploadMultipleFiles(caller, request);
    if (operation == u"UploadCancel")
        return m_uploads.uploadCancel(caller, request);
    if (operation == u"UploadEnd")
        return m_uploads.uploadEnd(caller, request);
    if (operation == u"UploadLink")
        return m_uploads.uploadLink(caller, request);
    // Reached for any name that has no branch above, Login included, since handle answers Login
    // before dispatch is called.
    return SoapAnswer::clientFault(QStringLiteral("unknown operation %1").arg(operation));
}
