/*
 * Reads a control library's identifiers and needs from its plugin JSON metadata without loading
 * the library, and matches a requested identifier against them.
 */
#include "ui/controlmetadata.h"

#include "ui/componentregistry.h"
#include "ui/icontrolplugin.h"

#include <QJsonArray>
#include <QPluginLoader>

#include <algorithm>

namespace {

QStringList texts(const QJsonValue& value)
{
    // Entries that are not strings are skipped; a missing key or a non-array gives an empty list.
    QStringList list;
    for (const QJsonValue& item : value.toArray()) {
        if (item.isString())
            list.append(item.toString());
    }
    return list;
}

} // namespace

std::optional<ControlMetadata> ControlMetadata::fromPluginMetaData(const QJsonObject& metaData)
{
    // Only metadata whose IID is the control plugin interface counts, so another plugin or an
    // empty object gives none.
    if (metaData.value(QStringLiteral("IID")).toString() != QLatin1String(IControlPlugin_iid))
        return std::nullopt;
    const QJsonObject own = metaData.value(QStringLiteral("MetaData")).toObject();
    ControlMetadata metadata;
    metadata.m_progIds = texts(own.value(QStringLiteral("progIds")));
    metadata.m_needs = texts(own.value(QStringLiteral("needs")));
    return metadata;
}

std::optional<ControlMetadata> ControlMetadata::ofLibrary(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return fromPluginMetaData(QPluginLoader(path).metaData());
}

std::optional<QString> ControlMetadata::declaredProgId(const QString& progId) const
{
    const auto found = std::find_if(m_progIds.begin(), m_progIds.end(), [&progId](const QString& id) {
        // Both the declared identifier and its versionIndependent form are compared without regard
        // to case; the first declared entry that matches is returned, spelled as the library
        // spells it.
        return id.compare(progId, Qt::CaseInsensitive) == 0
            || ComponentRegistry::versionIndependent(id).compare(progId, Qt::CaseInsensitive) == 0;
    });
    return found == m_progIds.end() ? std::nullopt : std::optional(*found);
}
