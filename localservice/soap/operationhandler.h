#pragma once

#include "soap/folderoperations.h"
#include "soap/loginoperation.h"
#include "soap/soapanswer.h"
#include "soap/uploadoperations.h"

class ServiceCore;
class SoapRequest;

// Runs one checked request: Login as it is, every other operation only for a valid token.
class OperationHandler {
public:
    explicit OperationHandler(ServiceCore& core);
    SoapAnswer handle(const SoapRequest& request);

private:
    SoapAnswer dispatch(const Account& caller, const SoapRequest& request);

    ServiceCore& m_core;
    LoginOperation m_login;
    FolderOperations m_folders;
    UploadOperations m_uploads;
};
