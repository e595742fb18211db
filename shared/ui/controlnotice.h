#pragma once

// A notice a control posts to a window with two parameters: an item control to the upload list, a
// worker thread to its own item control. Posting is safe from any thread; the receiver gets the
// notice queued on its own thread and must outlive the post. The numbers keep the controls' message
// identifiers (WM_APP = 0x8000) and do not overlap the agent's own messages.
#include "vistrel_ui_export.h"

#include <QEvent>

class QObject;

class VISTREL_UI_EXPORT ControlNotice : public QEvent {
public:
    enum Id {
        PrepareNotice = 0x8014, // wParam 0: the item started preparing; 1: the item is ready
        ImageDoneNotice = 0x8015, // the picture worker has finished
        ConversionDoneNotice = 0x8016, // the Word conversion has finished; lParam 1 success, 0 failure
    };

    ControlNotice(Id id, qintptr wParam, qintptr lParam);

    Id id() const { return Id(type()); }
    qintptr wParam() const { return m_wParam; }
    qintptr lParam() const { return m_lParam; }

    // The notice an event is, or null when it is none of them.
    static const ControlNotice* from(const QEvent* event);
    // Nothing is posted to a null target.
    static void post(QObject* target, Id id, qintptr wParam, qintptr lParam = 0);

private:
    qintptr m_wParam;
    qintptr m_lParam;
};
