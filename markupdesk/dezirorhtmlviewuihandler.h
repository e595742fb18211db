#pragma once

// The browser host's answers for an editing surface ("DezirorHTMLViewUIHandler"), kept as a control of
// its own for hosts that make it by identifier: the browser shows its own context menu, the host asks
// for no special behaviour, and the object given to the page's scripts is the one set here (none by
// default). An invisible widget; GUI thread only.
#include <QPointer>
#include <QWidget>

class DezirorHTMLViewUIHandler : public QWidget {
    Q_OBJECT

public:
    explicit DezirorHTMLViewUIHandler(QWidget* parent = nullptr);

    // True: the browser shows its own menu.
    bool ShowContextMenu() const { return true; }
    int GetHostInfo() const { return 0; }
    QObject* GetExternal() const { return m_external; }
    void setExternal(QObject* external) { m_external = external; }

private:
    QPointer<QObject> m_external;
};
