// Feeds arbitrary bytes to the agent's reader of the service's answers, and what it takes for a
// result to the reader of the sign-in answer (its folder list, profile lists and notices).
#include "service/servicecall.h"
#include "service/serviceclient.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ServiceCall call;
    if (!call.readAnswer(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), 200))
        return 0;
    ServiceClient client(ConnectionSettings(), [] { return QString(); });
    client.readSignInAnswer(call.resultText());
    return 0;
}
