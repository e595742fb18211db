#pragma once

#include <QString>
#include <QThread>

#include <memory>
#include <optional>

// Stands in for a Wayland compositor on the test's session bus: it owns the names of GNOME's idle monitor
// and of the freedesktop screen saver, each answering its idle-time question as told, on a bus connection of
// its own, from a thread of its own, so the asking thread may block. Gives the names up when destroyed.
class CompositorIdlePeer {
public:
    enum class Behaviour { Absent, Answer, Error, Silent };
    struct Service {
        Behaviour behaviour = Behaviour::Absent;
        quint64 value = 0; // what an answering service says
    };

    CompositorIdlePeer(Service mutter, Service screenSaver);
    ~CompositorIdlePeer();
    CompositorIdlePeer(const CompositorIdlePeer&) = delete;
    CompositorIdlePeer& operator=(const CompositorIdlePeer&) = delete;

    // False when the bus refused a name or an object.
    bool isReady() const { return m_ready; }

private:
    class Object;
    QString m_connectionName;
    QThread m_thread;
    std::unique_ptr<Object> m_mutter;
    std::unique_ptr<Object> m_screenSaver;
    bool m_ready = true;
};
