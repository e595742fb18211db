#include "postpanelplugin.h"

#include "shareui.h"

const QString PostPanelPlugin::shareUiProgId = QStringLiteral("postpanel.ShareUI.1");

QStringList PostPanelPlugin::progIds() const { return { shareUiProgId }; }

QWidget* PostPanelPlugin::createControl(const QString& progId, QWidget* parent)
{
    return progId == shareUiProgId ? new ShareUI(parent) : nullptr;
}

VISTREL_CONTROL_REGISTRATION_EXPORTS
