#pragma once

// Tells when a dropped capture has been read: the drop target's finished message of the X drag and
// drop protocol, or the end of a bounded wait (no X connection, or a target that never says so).
// GUI thread; the caller owns it; nothing can fail, a missing message only makes the wait longer.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>

class DropFinishWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit DropFinishWatch(QObject* parent = nullptr);
    ~DropFinishWatch() override;

    // Watches from now on; finished() follows at the latest after `boundMs`.
    void start(int boundMs);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    void finished();

private:
    QTimer m_bound;
    quint32 m_finishedAtom = 0;
    bool m_filtering = false;
};
