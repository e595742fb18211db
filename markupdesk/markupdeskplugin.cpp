/*
 * Makes a new control for a known identifier, parented to the given widget, and returns nullptr
 * for any other identifier.
 */
#include "markupdeskplugin.h"

#include "controls/controlprogids.h"
#include "dezirorhtmlview.h"
#include "dezirorhtmlviewuihandler.h"
#include "qzhtmleditor.h"

QWidget* MarkupDeskPlugin::createControl(const QString& progId, QWidget* parent)
{
    if (progId == ControlProgId::qzHtmlEditor())
        return new QZHTMLEditor(parent);
    if (progId == ControlProgId::dezirorHtmlView())
        return new DezirorHTMLView(parent);
    if (progId == ControlProgId::dezirorHtmlViewUiHandler())
        return new DezirorHTMLViewUIHandler(parent);
    return nullptr;
}

VISTREL_CONTROL_REGISTRATION_EXPORTS
