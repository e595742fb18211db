/*
 * Installs a Qt message handler that passes every non-fatal message on to the handler it replaced.
 * A fatal message instead prints the guard's message and ends the process with _Exit(1), which
 * skips atexit handlers and static destructors. Both values live in file-level globals.
 */
#include "facilities/displayguard.h"

#include <cstdio>
#include <cstdlib>

namespace {

QByteArray guardMessage;
QtMessageHandler previousHandler = nullptr;

void endWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, text);
        return;
    }
    std::fprintf(stderr, "%s\n", guardMessage.constData());
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

DisplayGuard::DisplayGuard(const QByteArray& message)
{
    guardMessage = message;
    previousHandler = qInstallMessageHandler(endWithoutDisplay);
    m_previous = previousHandler;
}

DisplayGuard::~DisplayGuard()
{
    qInstallMessageHandler(m_previous);
    previousHandler = nullptr;
}
