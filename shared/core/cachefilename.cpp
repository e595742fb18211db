/*
 * Builds unique names for generated pieces: a fresh GUID without braces plus ".htm", in the cache
 * folder or a given one.
 */
#include "core/cachefilename.h"
#include "core/agentsettings.h"

#include <QUuid>

QString CacheFileName::next() { return nextIn(AgentSettings::instance().cacheFolder()); }

QString CacheFileName::nextIn(const QString& folder)
{
    return folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".htm");
}
