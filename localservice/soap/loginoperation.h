#pragma once

#include "soap/soapanswer.h"

class ServiceCore;
class SoapRequest;

// Signs a user in: checks the password, issues a session token and reports what changed since
// the change times the client sent back.
class LoginOperation {
public:
    explicit LoginOperation(ServiceCore& core);
    SoapAnswer run(const SoapRequest& request);

private:
    ServiceCore& m_core;
};
