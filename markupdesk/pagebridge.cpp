/*
 * Turns the page script's calls into signals, decoding successful fetch data from base64.
 */
#include "pagebridge.h"

void PageBridge::contentChanged() { Q_EMIT changed(); }

void PageBridge::fetched(int id, bool ok, const QString& base64, const QString& reason)
{
    Q_EMIT fetchEnded(id, ok, ok ? QByteArray::fromBase64(base64.toLatin1()) : QByteArray(), reason);
}
