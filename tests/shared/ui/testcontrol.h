#pragma once

// A control made by the test control libraries: a plain widget that keeps the sinks of its
// _IQZHTMLEditorEvents connection point. GUI thread only; owned by its parent.
#include "connectionpoint.h"
#include "iqzhtmleditoreventssource.h"
#include "itestcontrol.h"

#include <QWidget>

class TestControl : public QWidget, public ITestControl, public IQZHTMLEditorEventsSource {
    Q_OBJECT
    Q_INTERFACES(ITestControl IQZHTMLEditorEventsSource)

public:
    TestControl(const QString& progId, QWidget* parent);

    QString progId() const override { return m_progId; }
    const void* agentSettingsAddress() const override;
    void fireSaveProgress(qint32 progress, const QString& status) override;

    quint32 advise(_IQZHTMLEditorEvents* sink) override { return m_events.advise(sink); }
    bool unadvise(quint32 cookie) override { return m_events.unadvise(cookie); }

private:
    QString m_progId;
    ConnectionPoint<_IQZHTMLEditorEvents> m_events;
};
