/*
 * Resolves each tool to a program in the bin folder, checks that it is an executable file, and
 * starts it detached, leaving a text in m_error when it cannot.
 */
#include "service/toollauncher.h"

#include "core/agentsettings.h"

#include <QFileInfo>
#include <QProcess>

namespace {

QString programName(ToolLauncher::Tool tool)
{
    switch (tool) {
    case ToolLauncher::Tool::ScreenCapture:
        return QStringLiteral("screentake");
    case ToolLauncher::Tool::VoiceRecorder:
        return QStringLiteral("voicetake");
    case ToolLauncher::Tool::VideoRecorder:
        // VideoRecorder and any value outside the enum fall through to videotake.
        break;
    }
    return QStringLiteral("videotake");
}

QString toolName(ToolLauncher::Tool tool)
{
    switch (tool) {
    case ToolLauncher::Tool::ScreenCapture:
        return QStringLiteral("screen capture tool");
    case ToolLauncher::Tool::VoiceRecorder:
        return QStringLiteral("voice recorder");
    case ToolLauncher::Tool::VideoRecorder:
        break;
    }
    return QStringLiteral("video recorder");
}

} // namespace

// The default folder is read from the settings once, here; an install folder of /opt/agent gives
// /opt/agent/bin.
ToolLauncher::ToolLauncher(QString binFolder)
    : m_binFolder(
        binFolder.isEmpty() ? AgentSettings::instance().installFolder() + QStringLiteral("/bin") : std::move(binFolder))
{
}

QString ToolLauncher::programPath(Tool tool) const { return m_binFolder + u'/' + programName(tool); }

bool ToolLauncher::isInstalled(Tool tool) const
{
    const QFileInfo program(programPath(tool));
    // A directory, or a file without execute permission, counts as not installed.
    return program.isFile() && program.isExecutable();
}

bool ToolLauncher::start(Tool tool, const QStringList& arguments)
{
    // Cleared first so that a successful start leaves error() empty.
    m_error.clear();
    const QString program = programPath(tool);
    if (!isInstalled(tool)) {
        m_error = QStringLiteral("The Vistrel %1 cannot be started: %2 is not installed.").arg(toolName(tool), program);
        return false;
    }
    // Detached: the tool lives on when the agent ends, and nobody waits for it.
    if (!QProcess::startDetached(program, arguments)) {
        m_error = QStringLiteral("The Vistrel %1 (%2) could not be started.").arg(toolName(tool), program);
        return false;
    }
    return true;
}
