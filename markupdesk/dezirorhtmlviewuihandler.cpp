/*
 * Creates the handler widget hidden from the start; it holds answers for the host and has no
 * content of its own.
 */
#include "dezirorhtmlviewuihandler.h"

DezirorHTMLViewUIHandler::DezirorHTMLViewUIHandler(QWidget* parent)
    : QWidget(parent)
{
    setVisible(false);
}
