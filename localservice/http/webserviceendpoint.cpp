/*
 * Answers one web-service request. answer parses the body, run checks the operation and
 * SOAPAction, applies any injected test fault and the catalog's argument checks, and only then
 * calls OperationHandler. A parse failure or failed check becomes a client fault, and an injected
 * one a server fault. SoapResponder chooses the HTTP status and builds the envelope.
 */
#include "http/webserviceendpoint.h"

#include "http/faultinjector.h"
#include "soap/operationcatalog.h"
#include "soap/soaprequest.h"
#include "soap/soapresponder.h"

WebServiceEndpoint::WebServiceEndpoint(ServiceCore& core, FaultInjector* faults)
    : m_handler(core)
    , m_faults(faults)
{
}

HttpReply WebServiceEndpoint::answer(const QByteArray& body, const QByteArray& soapAction)
{
    // Recorded before parsing, so /_test/last-request also returns bodies that fail to parse.
    if (m_faults)
        m_faults->recordRequest(body);
    SoapRequest request;
    const SoapAnswer answer = request.parse(body)
        ? run(request, soapAction)
        : SoapAnswer::clientFault(QStringLiteral("malformed request: %1").arg(request.error()));
    HttpReply reply;
    reply.status = SoapResponder::httpStatus(answer);
    reply.contentType = "text/xml; charset=utf-8";
    reply.body = SoapResponder::envelope(request.operation(), answer);
    return reply;
}

SoapAnswer WebServiceEndpoint::run(const SoapRequest& request, const QByteArray& soapAction)
{
    const QString& operation = request.operation();
    if (!OperationCatalog::isKnown(operation))
        return SoapAnswer::clientFault(QStringLiteral("unknown operation %1").arg(operation));
    if (!SoapRequest::actionMatches(soapAction, operation)) {
        return SoapAnswer::clientFault(QStringLiteral("the SOAPAction \"%1\" does not name the operation %2")
                                           .arg(QString::fromUtf8(soapAction), operation));
    }
    // Injected faults are taken after the name and action checks but before the argument checks,
    // so they answer even requests with bad arguments.
    if (m_faults) {
        if (const std::optional<QString> injected = m_faults->takeOperationFault(operation))
            return SoapAnswer::serverFault(*injected);
    }
    const QString problem = OperationCatalog::problem(request);
    if (!problem.isEmpty())
        return SoapAnswer::clientFault(problem);
    return m_handler.handle(request);
}
