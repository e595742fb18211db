#pragma once

#include "settings/settingshive.h"

#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;
class QTextStream;

// The vistrel-config command line: reads, writes and deletes single values of the settings files,
// the way an administrator would use a registry editor, and lists the controls entered in the
// classes file.
class ConfigCommand {
public:
    enum ExitCode { Done = 0, Failed = 1, UsageError = 2 };

    // arguments exclude the program name.
    int run(const QStringList& arguments, QTextStream& out, QTextStream& err) const;

    static QString usageText();

private:
    enum class Action { Help, Get, Set, Delete, Controls };

    struct Request {
        Action action = Action::Get;
        SettingsHive::Hive hive = SettingsHive::Hive::User;
        QString key;
        QString name;
        std::optional<SettingsHive::Value> value;
    };

    // Each returns what is wrong with the command line, or an empty text.
    static QString parse(const QStringList& arguments, Request& request);
    static QString parseHive(const QCommandLineParser& parser, Request& request);
    static QString parseValue(const QCommandLineParser& parser, Request& request);
    static QString parseControls(const QCommandLineParser& parser, Request& request);
    static int execute(const Request& request, QTextStream& out, QTextStream& err);
    static int listControls(QTextStream& out);
};
