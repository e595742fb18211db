#pragma once

// The editor's two toolbars: the commands with their texts and tool tips in the order users know,
// icons from the desktop's icon theme (with drawn stand-ins where the theme has none), the font-name
// and font-size boxes, and the "Clean" menu under "Change Formatting". Each action carries its
// command number (MarkupCommand) as data and is found by it.
#include <QObject>

class QAction;
class QComboBox;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

class EditorToolbars : public QObject {
    Q_OBJECT

public:
    explicit EditorToolbars(QWidget* owner);

    QToolBar* first() const { return m_first; }
    QToolBar* second() const { return m_second; }
    QComboBox* fontNames() const { return m_fontNames; }
    QComboBox* fontSizes() const { return m_fontSizes; }
    QMenu* cleanMenu() const { return m_cleanMenu; }
    QAction* action(int command) const;

Q_SIGNALS:
    void triggered(int command);

private:
    QAction* add(QToolBar* bar, int command, const char* iconName, bool textShown = false);
    void buildFirst();
    void buildSecond();
    void buildCleanMenu();

    QWidget* m_owner;
    QToolBar* m_first;
    QToolBar* m_second;
    QComboBox* m_fontNames;
    QComboBox* m_fontSizes;
    QMenu* m_cleanMenu;
};
