#pragma once

// A notice a control posts to a window with two parameters: an item control to the upload list, a
// worker thread to its own item control. Posting is safe from any thread; the receiver gets the
// notice queued on its own thread and must outlive the post. The numbers keep the controls' message
// identifiers (WM_APP = 0x8000) and do not overlap the agent's own messages.
#include <QCoreApplication>
#include <QEvent>

class ControlNotice : public QEvent {
public:
    enum Id {
        PrepareNotice = 0x8014, // wParam: a Preparation
        ImageDoneNotice = 0x8015, // the picture worker has finished; wParam: its ticket
        ConversionDoneNotice = 0x8016, // the Word conversion has finished; wParam: its ticket, lParam: a Conversion
    };
    // What a PrepareNotice tells.
    enum class Preparation : qintptr {
        Started = 0,
        Ready = 1, // also after a failed preparation
    };
    // How a Word conversion ended.
    enum class Conversion : qintptr {
        Failed = 0,
        Converted = 1,
    };

    ControlNotice(Id id, qintptr wParam, qintptr lParam)
        : QEvent(QEvent::Type(id))
        , m_wParam(wParam)
        , m_lParam(lParam)
    {
    }

    Id id() const { return Id(type()); }
    qintptr wParam() const { return m_wParam; }
    qintptr lParam() const { return m_lParam; }
    Preparation preparation() const { return Preparation(m_wParam); }
    Conversion conversion() const { return Conversion(m_lParam); }

    // The notice an event is, or null when it is none of them.
    static const ControlNotice* from(const QEvent* event)
    {
        if (!event || event->type() < QEvent::Type(PrepareNotice) || event->type() > QEvent::Type(ConversionDoneNotice))
            return nullptr;
        return static_cast<const ControlNotice*>(event);
    }

    // Nothing is posted to a null target.
    static void post(QObject* target, Id id, qintptr wParam, qintptr lParam = 0)
    {
        if (target)
            QCoreApplication::postEvent(target, new ControlNotice(id, wParam, lParam));
    }
    static void postPreparation(QObject* target, Preparation preparation)
    {
        post(target, PrepareNotice, qintptr(preparation));
    }
    static void postConversionDone(QObject* target, qintptr ticket, Conversion conversion)
    {
        post(target, ConversionDoneNotice, ticket, qintptr(conversion));
    }

private:
    qintptr m_wParam;
    qintptr m_lParam;
};
