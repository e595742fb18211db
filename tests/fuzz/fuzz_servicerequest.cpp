// Feeds arbitrary bytes to the local service's web-service request reader, then asks the parsed
// request for everything an operation may ask for.
#include "soap/soaprequest.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SoapRequest request;
    if (!request.parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    for (const SoapParameter& parameter : request.parameters()) {
        (void)request.text(parameter.name);
        (void)request.items(parameter.name);
        (void)request.binary(parameter.name);
    }
    return 0;
}
