#pragma once

// A control made by the test control libraries: a plain widget that raises the editor's events
// (IQZHTMLEditorEvents) as its signals. GUI thread only; owned by its parent.
#include "controls/iqzhtmleditorevents.h"
#include "itestcontrol.h"

#include <QWidget>

class TestControl : public QWidget, public ITestControl, public IQZHTMLEditorEvents {
    Q_OBJECT
    Q_INTERFACES(ITestControl IQZHTMLEditorEvents)

public:
    TestControl(const QString& progId, QWidget* parent);

    QString progId() const override { return m_progId; }
    const void* agentSettingsAddress() const override;
    void fireSaveProgress(int progress, const QString& status) override { Q_EMIT OnSaveProgress(progress, status); }

Q_SIGNALS:
    void OnStartLoad() override;
    void OnEndLoad(int scriptCount) override;
    void OnLoadProgress(int progress) override;
    void OnSaveProgress(int progress, const QString& status) override;
    void saveFinished(bool ok, const QString& reason) override;
    void loadFailed(const QString& reason) override;

private:
    QString m_progId;
};
