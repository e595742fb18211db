// vistrel-cli: the agent's service core from the command line, for scripts and the demo.
#include "core/agentsettings.h"
#include "core/folderlist.h"
#include "service/serviceclient.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// Exit code 2 marks wrong arguments, which keeps it apart from 1 for a failed sign-in.
int usage()
{
    QTextStream(stderr) << "usage: vistrel-cli login EMAIL   (the password is read from standard input)\n";
    return 2;
}

// Only the first line of standard input is taken as the password, so a script can pipe it in. The
// folders, notice, tags and version notice printed below are what the client holds after the login
// call.
int login(const QString& email)
{
    const QString password = QTextStream(stdin).readLine();
    QTextStream out(stdout);
    // The connection comes from the agent's saved settings. The callback passed here always
    // returns an empty text.
    ServiceClient client(ConnectionSettings::fromAgentSettings(AgentSettings::instance()), [] { return QString(); });
    // Both trailing arguments are passed empty. When the call fails without an error text, a fixed
    // sentence is printed instead.
    if (!client.login(email, password, QString(), QString())) {
        QTextStream(stderr) << "Login failed: "
                            << (client.lastError().isEmpty() ? QStringLiteral("the service's answer holds no session.")
                                                             : client.lastError())
                            << '\n';
        return 1;
    }
    const FolderList& folders = client.folders();
    out << "Signed in as " << email << " (session token received).\n";
    out << "Folders: " << folders.items.size() << '\n';
    for (const FolderRecord& folder : std::as_const(folders.items))
        out << "  " << folder.name
            << (folder.mine ? QString() : QStringLiteral(" (shared by ") + folder.ownerEmail + u')') << '\n';
    if (!client.messageText().isEmpty())
        out << "Notice: " << client.messageText() << '\n';
    if (!client.popularTags().isEmpty())
        out << "Popular tags: " << client.popularTags() << '\n';
    if (client.hasNewerVersion())
        out << "Version " << client.versionNotice().version << " is available: " << client.versionNotice().message
            << '\n';
    return 0;
}

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The program name is dropped, so "login EMAIL" gives exactly two arguments; any other count
    // or first word prints the usage.
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.at(0) == u"login")
        return login(args.at(1));
    return usage();
}
