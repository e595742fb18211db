/*
 * Turns the vistrel-config command line into a Request and carries it out against one settings
 * file. run hands the arguments to parse, which checks the command, key, name, file choice and
 * value through parseHive, parseValue and parseControls, and returns the first problem it finds as
 * text. Only an empty problem lets execute run the request. execute prints help, lists the
 * controls, or opens a SettingsHive for the chosen file and gets, sets or deletes the value, with
 * errors going to err. Its result is the exit status: Done, Failed or UsageError.
 */
#include "vistrelconfig/configcommand.h"

#include "settings/controlentries.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <limits>

namespace {

const QString userOption = QStringLiteral("user");
const QString machineOption = QStringLiteral("machine");
const QString classesOption = QStringLiteral("classes");
const QString numberOption = QStringLiteral("number");
const QString textOption = QStringLiteral("text");
const QString binaryOption = QStringLiteral("binary-hex");
const QString helpOption = QStringLiteral("help");
const QString controlsCommand = QStringLiteral("controls");

// The three value options each take one argument, so repeating one gives several values, which
// parseValue refuses; -h and --help are one option.
void addOptions(QCommandLineParser& parser)
{
    parser.addOptions({
        { userOption, QString() },
        { machineOption, QString() },
        { classesOption, QString() },
        { numberOption, QString(), QStringLiteral("N") },
        { textOption, QString(), QStringLiteral("T") },
        { binaryOption, QString(), QStringLiteral("H") },
        { { QStringLiteral("h"), helpOption }, QString() },
    });
}

// Registry numbers are unsigned 32-bit; a negative input is kept as its two's complement.
std::optional<quint32> parseNumber(const QString& text)
{
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok, 10);
    // The range runs from -2147483648 to 4294967295. For example, "-1" passes and the cast makes
    // it 4294967295, while "4294967296" and "-2147483649" are refused.
    if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return static_cast<quint32>(number);
}

std::optional<QByteArray> parseHex(const QString& text)
{
    // Lowering first lets upper-case digits through, since toHex below writes lower case and the
    // round trip must match.
    const QByteArray hex = text.toLatin1().toLower();
    const QByteArray bytes = QByteArray::fromHex(hex);
    // fromHex skips what it cannot read; only an exact round trip is well-formed input.
    if (bytes.toHex() != hex || text.size() != hex.size())
        return std::nullopt;
    return bytes;
}

QString describeHive(SettingsHive::Hive hive)
{
    switch (hive) {
    case SettingsHive::Hive::User:
        return QStringLiteral("user");
    case SettingsHive::Hive::Machine:
        return QStringLiteral("machine");
    case SettingsHive::Hive::Classes:
        return QStringLiteral("classes");
    case SettingsHive::Hive::UserClasses:
        return QStringLiteral("user's classes");
    }
    return {};
}

QString describeValue(const QString& key, const QString& name)
{
    // An empty name means the key's default value, shown as (default) rather than as empty quotes.
    const QString shownName = name.isEmpty() ? QStringLiteral("(default)") : QLatin1Char('"') + name + QLatin1Char('"');
    return QStringLiteral("value %1 of key \"%2\"").arg(shownName, key);
}

// Matches what the usage text promises for get: numbers in decimal, bytes in lower-case
// hexadecimal, text as it is.
QString printable(const SettingsHive::Value& value)
{
    if (const auto* number = std::get_if<quint32>(&value))
        return QString::number(*number);
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    return QString::fromLatin1(std::get<QByteArray>(value).toHex());
}

} // namespace

int ConfigCommand::run(const QStringList& arguments, QTextStream& out, QTextStream& err) const
{
    Request request;
    const QString problem = parse(arguments, request);
    // Any problem, including an option QCommandLineParser rejects, prints the message and then the
    // usage text, and nothing is read or written.
    if (!problem.isEmpty()) {
        err << QStringLiteral("vistrel-config: ") << problem << QLatin1Char('\n') << usageText();
        return UsageError;
    }
    return execute(request, out, err);
}

QString ConfigCommand::usageText()
{
    return QStringLiteral("Usage: vistrel-config get|set|delete [--user|--machine|--classes] KEY [NAME]\n"
                          "                      [--number N | --text T | --binary-hex H]\n"
                          "       vistrel-config controls\n"
                          "\n"
                          "Reads, writes or deletes one value of the Vistrel settings files.\n"
                          "controls lists the controls of the classes file, one \"PROGID<tab>LIBRARY\" a line.\n"
                          "  KEY     key path with backslashes, e.g. 'Software\\Norvane\\Vistrel\\ServiceAddress'\n"
                          "  NAME    value name; empty or left out means the key's default value\n"
                          "  --user      the user's file (default): $XDG_CONFIG_HOME/Norvane/Vistrel.conf\n"
                          "  --machine   $VISTREL_MACHINE_CONF, else <settings folder>/machine.conf\n"
                          "  --classes   $VISTREL_CLASSES_CONF, else <settings folder>/classes.conf\n"
                          "  set takes exactly one of:\n"
                          "  --number N      32-bit number (a negative N is stored as its 32-bit two's complement)\n"
                          "  --text T        text\n"
                          "  --binary-hex H  bytes as hexadecimal digits\n"
                          "get prints the value (numbers in decimal, bytes in hexadecimal).\n"
                          "  -h, --help      show this text\n"
                          "Exit status: 0 done, 1 value missing or not written, 2 wrong command line.\n");
}

QString ConfigCommand::parse(const QStringList& arguments, Request& request)
{
    QCommandLineParser parser;
    addOptions(parser);
    // QCommandLineParser takes the first element as the program name, and the arguments hold none,
    // so a placeholder is put in front.
    if (!parser.parse(QStringList { QStringLiteral("vistrel-config") } + arguments))
        return parser.errorText();
    // --help takes precedence over any positional arguments and other valid options on the line.
    if (parser.isSet(helpOption)) {
        request.action = Action::Help;
        return {};
    }

    const QStringList positional = parser.positionalArguments();
    // value(0) gives an empty string on an empty list, which then fails the count check below.
    if (positional.value(0) == controlsCommand)
        return parseControls(parser, request);
    // A command and a key are required and the name is optional, so only two or three words pass.
    if (positional.size() < 2 || positional.size() > 3)
        return QStringLiteral("expected a command, a key and at most one value name");

    const QString& action = positional.at(0);
    if (action == QLatin1String("get"))
        request.action = Action::Get;
    else if (action == QLatin1String("set"))
        request.action = Action::Set;
    else if (action == QLatin1String("delete"))
        request.action = Action::Delete;
    else
        return QStringLiteral("unknown command \"%1\"").arg(action);

    request.key = positional.at(1);
    // value(2) is empty when the name is left out, which selects the key's default value.
    request.name = positional.value(2);
    // The key is split on backslashes with empty parts dropped, so a key of only backslashes
    // counts as empty here.
    if (!SettingsHive::isValidLocation(request.key, request.name))
        return QStringLiteral("a key path must not be empty, and neither it nor the value name may contain \"/\" "
                              "(nor may the name be \"@\")");

    // The value options are looked at only once the file choice is valid, so only the first
    // problem is reported.
    QString problem = parseHive(parser, request);
    if (problem.isEmpty())
        problem = parseValue(parser, request);
    if (!problem.isEmpty())
        return problem;

    // parseValue takes a value for any command, so whether it fits the command is checked only
    // here.
    if (request.action == Action::Set && !request.value)
        return QStringLiteral("set needs one of --number, --text or --binary-hex");
    if (request.action != Action::Set && request.value)
        return QStringLiteral("--number, --text and --binary-hex belong to set only");
    return {};
}

QString ConfigCommand::parseHive(const QCommandLineParser& parser, Request& request)
{
    // Counting all three, instead of testing them in turn, catches any pair given together.
    const int chosen
        = int(parser.isSet(userOption)) + int(parser.isSet(machineOption)) + int(parser.isSet(classesOption));
    if (chosen > 1)
        return QStringLiteral("choose only one of --user, --machine and --classes");
    // With none of the three the user's file is used; the user's classes file cannot be chosen
    // from the command line.
    if (parser.isSet(machineOption))
        request.hive = SettingsHive::Hive::Machine;
    else if (parser.isSet(classesOption))
        request.hive = SettingsHive::Hive::Classes;
    else
        request.hive = SettingsHive::Hive::User;
    return {};
}

QString ConfigCommand::parseValue(const QCommandLineParser& parser, Request& request)
{
    const QStringList numbers = parser.values(numberOption);
    const QStringList texts = parser.values(textOption);
    const QStringList hexes = parser.values(binaryOption);
    // Every occurrence counts, so "--text a --text b" is refused just as "--text a --number 1" is.
    const qsizetype given = numbers.size() + texts.size() + hexes.size();
    if (given == 0)
        return {};
    if (given > 1)
        return QStringLiteral("give exactly one value");

    if (!numbers.isEmpty()) {
        const auto number = parseNumber(numbers.first());
        if (!number)
            return QStringLiteral("\"%1\" is not a 32-bit number").arg(numbers.first());
        request.value = *number;
    } else if (!texts.isEmpty()) {
        // The text is stored exactly as given; an empty text is a valid value.
        request.value = texts.first();
    } else {
        const auto bytes = parseHex(hexes.first());
        if (!bytes)
            return QStringLiteral("\"%1\" is not an even number of hexadecimal digits").arg(hexes.first());
        request.value = *bytes;
    }
    return {};
}

QString ConfigCommand::parseControls(const QCommandLineParser& parser, Request& request)
{
    // The word "controls" itself is the one positional argument allowed.
    if (parser.positionalArguments().size() != 1)
        return QStringLiteral("controls takes no key or value name");
    // optionNames lists every option given, so even --user or --number makes this command fail.
    if (!parser.optionNames().isEmpty())
        return QStringLiteral("controls takes no options");
    request.action = Action::Controls;
    return {};
}

int ConfigCommand::execute(const Request& request, QTextStream& out, QTextStream& err)
{
    if (request.action == Action::Help) {
        out << usageText();
        return Done;
    }
    if (request.action == Action::Controls)
        return listControls(out);
    // A SettingsHive is opened only for get, set and delete, and its file path goes into every
    // message.
    SettingsHive hive(request.hive);
    const QString where
        = QStringLiteral("%1 in the %2 settings (%3)")
              .arg(describeValue(request.key, request.name), describeHive(request.hive), hive.filePath());

    // set does not read first, so it creates the value or replaces whatever is stored there,
    // whatever its type.
    if (request.action == Action::Set) {
        if (hive.setValue(request.key, request.name, *request.value))
            return Done;
        err << QStringLiteral("vistrel-config: could not write ") << where << QStringLiteral(": ") << hive.errorText()
            << QLatin1Char('\n');
        return Failed;
    }

    // delete reads the value first, just as get does, so deleting a missing value reports it
    // missing and fails, although SettingsHive::remove would report success.
    const auto current = hive.value(request.key, request.name);
    if (!current) {
        err << QStringLiteral("vistrel-config: there is no ") << where << QLatin1Char('\n');
        return Failed;
    }
    if (request.action == Action::Get) {
        out << printable(*current) << QLatin1Char('\n');
        return Done;
    }
    // Only a delete reaches this point, since Help, Controls, Set and Get have all returned above.
    if (hive.remove(request.key, request.name))
        return Done;
    err << QStringLiteral("vistrel-config: could not delete ") << where << QStringLiteral(": ") << hive.errorText()
        << QLatin1Char('\n');
    return Failed;
}

int ConfigCommand::listControls(QTextStream& out)
{
    // One line per entry, with the ProgID and the library separated by a tab, in the order
    // ControlEntries::all gives them.
    for (const ControlEntries::Entry& entry : ControlEntries::all())
        out << entry.progId << QLatin1Char('\t') << entry.library << QLatin1Char('\n');
    return Done;
}
