#include "grabcm.h"

#include "agentconnection.h"
#include "agentgrabtarget.h"
#include "shellverbstrings.h"

#include <algorithm>

GrabCM::GrabCM() = default;

GrabCM::~GrabCM() = default;

void GrabCM::initialize(const QStringList& paths, const QList<FileCollector::LeftOut>& unnamed)
{
    m_selection = paths;
    m_unnamed = unnamed;
}

int GrabCM::queryContextMenu(std::vector<MenuItem>& menu, int index, int firstCommandId, unsigned flags) const
{
    if (flags & ShellverbIds::menuDefaultOnly)
        return 0;
    const auto at = menu.begin() + std::clamp<std::ptrdiff_t>(index, 0, std::ptrdiff_t(menu.size()));
    menu.insert(at, { MenuItem {}, MenuItem { ShellverbStrings::text(ShellverbStrings::MenuText), firstCommandId } });
    return 1;
}

GrabCM::Result GrabCM::commandString(
    int commandOffset, ShellverbIds::CommandString type, QString& buffer, int bufferSize) const
{
    using ShellverbIds::CommandString;
    if (commandOffset != ShellverbIds::uploadCommandPosition)
        return InvalidArgument;
    if (type != CommandString::HelpTextA && type != CommandString::HelpTextW)
        return Ok;
    if (bufferSize <= 0)
        return InvalidArgument;
    const QString help = ShellverbStrings::helpText();
    buffer = help.left(bufferSize - 1);
    return buffer.size() < help.size() ? InsufficientBuffer : Ok;
}

GrabCM::Result GrabCM::invokeByPosition(int position)
{
    if (position != ShellverbIds::uploadCommandPosition)
        return Fail;
    runUpload();
    return Ok;
}

GrabCM::Result GrabCM::invokeByVerb(const QString& verb) const
{
    return verb.compare(QLatin1String(ShellverbIds::grabVerb), Qt::CaseInsensitive) == 0 ? Ok : Fail;
}

void GrabCM::runUpload()
{
    m_lastOutcome = FileCollector::Outcome::NotStarted;
    if (m_selection.isEmpty() && m_unnamed.isEmpty())
        return;
    if (!m_agent) {
        m_agent = std::make_unique<AgentConnection>();
        m_target = std::make_unique<AgentGrabTarget>(*m_agent);
    }
    if (!m_agent->create())
        return;
    m_lastOutcome = FileCollector(*m_target).collect(m_selection, m_unnamed);
}
