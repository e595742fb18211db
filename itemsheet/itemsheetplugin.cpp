/*
 * Makes the item details control for its one progId and gives null for any other.
 */
#include "itemsheetplugin.h"

#include "controls/controlprogids.h"
#include "sharefileui.h"

QWidget* ItemSheetPlugin::createControl(const QString& progId, QWidget* parent)
{
    return progId == ControlProgId::shareFileUi() ? new ShareFileUI(parent) : nullptr;
}

VISTREL_CONTROL_REGISTRATION_EXPORTS
