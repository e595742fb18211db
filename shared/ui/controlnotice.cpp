/*
 * Carries a control's two-parameter notice as a QEvent whose type is the notice number.
 */
#include "controlnotice.h"

#include <QCoreApplication>

ControlNotice::ControlNotice(Id id, qintptr wParam, qintptr lParam)
    : QEvent(QEvent::Type(id))
    , m_wParam(wParam)
    , m_lParam(lParam)
{
}

const ControlNotice* ControlNotice::from(const QEvent* event)
{
    // Notices are recognized by type number alone, so every event in this range is treated as one.
    if (!event || event->type() < QEvent::Type(PrepareNotice) || event->type() > QEvent::Type(ConversionDoneNotice))
        return nullptr;
    return static_cast<const ControlNotice*>(event);
}

void ControlNotice::post(QObject* target, Id id, qintptr wParam, qintptr lParam)
{
    // Qt's event queue takes the posted notice and deletes it after delivery.
    if (target)
        QCoreApplication::postEvent(target, new ControlNotice(id, wParam, lParam));
}
