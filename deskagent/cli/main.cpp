// vistrel-cli: the agent's service core from the command line, for scripts and the demo.
#include "agentsettings.h"
#include "agentstrings.h"
#include "servicecall.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QTextStream>

#include <cstdio>

namespace {

int usage()
{
    QTextStream(stderr) << "usage: vistrel-cli login EMAIL   (the password is read from standard input)\n";
    return 2;
}

int login(const QString& email)
{
    QTextStream in(stdin);
    const QString password = in.readLine();
    QTextStream out(stdout);
    QTextStream err(stderr);

    ServiceCall call;
    if (!call.connect(ConnectionSettings::fromAgentSettings(AgentSettings::instance()))
        || !call.begin(QStringLiteral("Login"), false)) {
        err << "Login failed: the call could not be prepared.\n";
        return 1;
    }
    call.addText(QStringLiteral("UserID"), email);
    call.addText(QStringLiteral("Password"), password);
    call.addText(QStringLiteral("ClientVersion"), AgentStrings::text(AgentStrings::ClientVersion));
    call.addText(QStringLiteral("FoldersChangeTime"), QString());
    call.addText(QStringLiteral("LastMessagesTime"), QString());
    call.addText(QStringLiteral("ExtraInfo"), QString());
    if (!call.send()) {
        err << "Login failed: " << call.errorText() << '\n';
        return 1;
    }
    QDomDocument answer;
    if (!answer.setContent(call.resultText()) || answer.documentElement().tagName() != u"Login"
        || answer.documentElement().firstChildElement(QStringLiteral("Token")).text().isEmpty()) {
        err << "Login failed: the service's answer holds no session.\n";
        return 1;
    }
    const auto folders = answer.documentElement()
                             .firstChildElement(QStringLiteral("Folders"))
                             .elementsByTagName(QStringLiteral("f"))
                             .size();
    out << "Login succeeded for " << email << ": session token received, " << folders << " folder(s).\n";
    return 0;
}

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.at(0) == u"login")
        return login(args.at(1));
    return usage();
}
