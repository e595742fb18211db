#pragma once

// Keeps one upload window made ahead of its job, so that opening a job's window costs little more
// than its items: the hosted control with its folder list, the native window and its pixel buffer
// are ready. The spare is made while the agent is idle after the last upload window has gone, and
// is used only while what it loaded from the agent is unchanged; otherwise the job gets a new window.
// A spare nobody takes for a few minutes is given back, and the memory it held returned to the
// system; the next spare is made once the next job's window has gone.
// GUI thread; owns the spare (a hidden child of the parent) until it is taken.
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

struct GrabJob;
class UploadWindow;
class QWidget;

class UploadWindowReserve : public QObject {
    Q_OBJECT

public:
    // The revision of what a window made now would load from the agent (its folder list); a spare
    // made under another revision is out of date.
    using AgentState = std::function<quint64()>;

    UploadWindowReserve(QWidget* parent, AgentState state);
    ~UploadWindowReserve() override;

    // A started window for `job`, child of the parent, not shown; the caller owns it. Its error()
    // tells when its control could not be made (then it is not started).
    UploadWindow* take(const GrabJob& job);
    // The window waiting for the next job, if one is made.
    const UploadWindow* spare() const;
    // How long a spare waits for a job before it is given back.
    void setReleaseAfter(std::chrono::milliseconds wait);

private:
    void windowGone();
    void makeSpare();
    void releaseSpare();

    QWidget* m_parent;
    AgentState m_state;
    QPointer<UploadWindow> m_spare;
    quint64 m_spareState = 0;
    int m_openWindows = 0;
    QTimer m_idle;
    QTimer m_release;
};
