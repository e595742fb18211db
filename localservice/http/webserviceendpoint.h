#pragma once

#include "http/httpreply.h"
#include "soap/operationhandler.h"

class FaultInjector;
class ServiceCore;

// POST /services/WebCratesWS: one SOAP request in, one response envelope out.
class WebServiceEndpoint {
public:
    // `faults` is null unless the server runs with test faults.
    WebServiceEndpoint(ServiceCore& core, FaultInjector* faults);
    HttpReply answer(const QByteArray& body, const QByteArray& soapAction);

private:
    SoapAnswer run(const SoapRequest& request, const QByteArray& soapAction);

    OperationHandler m_handler;
    FaultInjector* m_faults;
};
