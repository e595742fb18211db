#pragma once

// One recorder per desktop: the running recorder owns a well-known name on the session bus, and a
// second start asks it to come to the front. Main thread. Calls from another user's programs are
// refused with AccessDenied.
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

class RecorderBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "voicetake.Recorder")

public:
    static constexpr QLatin1StringView serviceName { "voicetake.Recorder" };
    static constexpr QLatin1StringView objectPath { "/Recorder" };

    explicit RecorderBus(const QDBusConnection& connection = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Exports the object and takes the name; false when another recorder holds it (or there is no
    // bus, in which case nothing can be shared and the caller runs alone).
    bool claim();
    bool isConnected() const { return m_connection.isConnected(); }
    // Asks the recorder holding the name to come to the front; true when it answered.
    bool askOwnerToRaise();

public Q_SLOTS:
    void Raise();

Q_SIGNALS:
    void raiseRequested();

private:
    QDBusConnection m_connection;
};
