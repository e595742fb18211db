#include "itemsheetplugin.h"

#include "sharefileui.h"

const QString ItemSheetPlugin::shareFileUiProgId = QStringLiteral("itemsheet.ShareFileUI.1");

QStringList ItemSheetPlugin::progIds() const { return { shareFileUiProgId }; }

QWidget* ItemSheetPlugin::createControl(const QString& progId, QWidget* parent)
{
    return progId == shareFileUiProgId ? new ShareFileUI(parent) : nullptr;
}

VISTREL_CONTROL_REGISTRATION_EXPORTS
