/*
 * Decodes each exported function's path into a QString before handing it to the agent.
 */
#include "webstripexports.h"

#include "pathhandover.h"

#include <QFile>

int DllAddURL(const char16_t* path)
{
    if (path)
        PathHandOver::handOver(QString::fromUtf16(path));
    return 0;
}

int DllAddURLA(const char* path)
{
    if (path)
        PathHandOver::handOver(QFile::decodeName(path));
    return 0;
}
