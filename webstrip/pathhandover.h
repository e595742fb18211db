#pragma once

// Hands one file to the agent as a grab: its path, no source page, and a document name made of the
// file name without its extension. Used on the caller's thread; owns a short-lived agent connection.
// A missing agent or a refused grab is a false result, never shown.
#include <QDBusConnection>
#include <QString>

class PathHandOver {
public:
    static bool handOver(const QString& path, const QDBusConnection& bus = QDBusConnection::sessionBus());
    // The text after the last "/" (or all of it), cut before its last full stop.
    static QString documentName(const QString& path);
};
