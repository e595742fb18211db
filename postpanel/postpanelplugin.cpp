/*
 * Entry point of the control library: makes an upload list control for its prog id.
 */
#include "postpanelplugin.h"

#include "controls/controlprogids.h"
#include "shareui.h"

QWidget* PostPanelPlugin::createControl(const QString& progId, QWidget* parent)
{
    // Any other prog id gives nullptr, so the host can tell that this library does not make that
    // control.
    return progId == ControlProgId::shareUi() ? new ShareUI(parent) : nullptr;
}

VISTREL_CONTROL_REGISTRATION_EXPORTS
