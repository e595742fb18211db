/*
 * Turns the program's arguments into one Action, chosen once in the constructor. findAction also
 * leaves an error text for Invalid and the trimmed address for StoreCredentials. Long options are
 * read only from the first argument. The slash and dash switches are looked for across all
 * arguments joined by spaces and are matched case-insensitively.
 */
#include "startup/agentcommandline.h"

#include <algorithm>

AgentCommandLine::AgentCommandLine(const QStringList& arguments)
    : m_arguments(arguments)
    , m_text(arguments.join(QLatin1Char(' ')))
{
    // Called in the constructor body, after both members are set, since findAction reads them.
    m_action = findAction();
}

AgentCommandLine::Action AgentCommandLine::findAction()
{
    // value(0) gives an empty string when there are no arguments, which falls through to Run.
    const QString first = m_arguments.value(0);
    if (first == QLatin1String("--help") || first == QLatin1String("-h"))
        return Action::Help;
    if (first == QLatin1String("--version"))
        return Action::Version;
    if (first == QLatin1String("--store-credentials")) {
        // For example, the arguments "--store-credentials" and " a@b " store a@b, while a missing
        // address, a blank one or a third argument gives Invalid.
        if (m_arguments.size() != 2 || m_arguments.at(1).trimmed().isEmpty()) {
            m_error = QStringLiteral("--store-credentials needs exactly one e-mail address");
            return Action::Invalid;
        }
        m_email = m_arguments.at(1).trimmed();
        return Action::StoreCredentials;
    }
    // The whole line must be exactly /RegServer in any case, such as /regserver.
    if (equals(QStringLiteral("/RegServer")))
        return Action::Register;
    // Unregistering wins when both words are given: it is the one that leaves nothing behind.
    if (hasSwitch(QStringLiteral("UnregServer")))
        return Action::Unregister;
    if (hasSwitch(QStringLiteral("RegServer")))
        return Action::Register;
    // "--foo" ends as Invalid with "unknown option --foo"; any other first word, such as -show,
    // means Run.
    if (first.startsWith(QLatin1String("--"))) {
        m_error = QStringLiteral("unknown option %1").arg(first);
        return Action::Invalid;
    }
    return Action::Run;
}

bool AgentCommandLine::equals(const QString& text) const { return m_text.compare(text, Qt::CaseInsensitive) == 0; }

bool AgentCommandLine::hasSwitch(const QString& word) const
{
    // A word of its own after "-" or "/"; plain string work, so a start pays nothing for a
    // regular expression engine.
    const QString dashed = QLatin1Char('-') + word;
    const QString slashed = QLatin1Char('/') + word;
    // Splitting the joined text on spaces also splits an argument that holds spaces; -regserver
    // matches, while /RegServer.exe does not.
    const QStringList words = m_text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return std::any_of(words.cbegin(), words.cend(), [&](const QString& candidate) {
        return candidate.compare(dashed, Qt::CaseInsensitive) == 0
            || candidate.compare(slashed, Qt::CaseInsensitive) == 0;
    });
}

QString AgentCommandLine::usage()
{
    return QStringLiteral("Usage: deskagent [-show | -welcome]\n"
                          "       deskagent /RegServer | -UnregServer\n"
                          "       deskagent --store-credentials EMAIL   (the password is read from standard input)\n"
                          "       deskagent --help | --version\n"
                          "\n"
                          "Runs the Vistrel agent in the notification area; only one runs per desktop.\n"
                          "  -show         show the agent's window (the running agent's, when one runs)\n"
                          "  -welcome      open the welcome page in the web browser first\n"
                          "  /RegServer    register the agent on the session bus and at log-in, then exit\n"
                          "  -UnregServer  remove both registrations, then exit\n"
                          "  --store-credentials EMAIL\n"
                          "                remember EMAIL and the password read from standard input, with\n"
                          "                automatic sign-in on, as the sign-in window does, then exit\n");
}
