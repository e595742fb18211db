#pragma once

// What a control library says of itself in its Qt plugin metadata (Q_PLUGIN_METADATA with a JSON
// file): the programmatic identifiers of its controls and what a host must offer before it loads them
// ("needs": "QtWebEngine"). Read from the library file without loading it or running its code.
// A value type; any thread.
#include "vistrel_ui_export.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class VISTREL_UI_EXPORT ControlMetadata {
public:
    // The need of controls that run Qt WebEngine.
    static QString webEngine() { return QStringLiteral("QtWebEngine"); }

    // From QPluginLoader::metaData(); none when it is no control library's (another interface, or no
    // plugin at all).
    static std::optional<ControlMetadata> fromPluginMetaData(const QJsonObject& metaData);
    // Of the library file at path; none when it is no control library.
    static std::optional<ControlMetadata> ofLibrary(const QString& path);

    // Each with its version suffix, as the library spells it ("itemsheet.ShareFileUI.1").
    QStringList progIds() const { return m_progIds; }
    QStringList needs() const { return m_needs; }
    bool needs(const QString& facility) const { return m_needs.contains(facility); }
    // The identifier as the library declares it, matched without regard to case, with or without the
    // version suffix; none when the library makes no such control.
    std::optional<QString> declaredProgId(const QString& progId) const;

private:
    QStringList m_progIds;
    QStringList m_needs;
};
