#include "grabcm.h"
#include "shellverbstrings.h"
#include "testfiles.h"
#include "thunaraction.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using ShellverbIds::CommandString;

Q_DECLARE_METATYPE(CommandString)
Q_DECLARE_METATYPE(GrabCM::Result)

class GrabCMTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuOffersTheCommandOnce();
    void commandString_data();
    void commandString();
    void invocationsThatRunNothing();
    void thunarActionKeepsTheUsersOwn();
    void thunarActionLeavesABrokenFileAlone();

private:
    static QStringList actionNames(const QString& file);
};

void GrabCMTest::menuOffersTheCommandOnce()
{
    GrabCM command;
    command.initialize({ u"/tmp/a.txt"_s, u"/tmp"_s });
    std::vector<GrabCM::MenuItem> menu { { u"Open"_s, 1 }, { u"Copy"_s, 2 } };
    QCOMPARE(command.queryContextMenu(menu, 1, 40, 0), 1);
    QCOMPARE(menu.size(), size_t(4));
    QVERIFY(menu[1].text.isEmpty());
    QCOMPARE(menu[2].text, u"Upload to my Vistrel account"_s);
    QCOMPARE(menu[2].commandId, 40);
    QCOMPARE(menu[3].text, u"Copy"_s);

    std::vector<GrabCM::MenuItem> defaultOnly;
    QCOMPARE(command.queryContextMenu(defaultOnly, 0, 40, ShellverbIds::menuDefaultOnly), 0);
    QVERIFY(defaultOnly.empty());
}

void GrabCMTest::commandString_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<CommandString>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<GrabCM::Result>("result");
    QTest::addColumn<QString>("written");

    const QString help = u"Upload the file to your Vistrel account."_s;
    QTest::newRow("wide help") << 0 << CommandString::HelpTextW << 100 << GrabCM::Ok << help;
    QTest::newRow("8-bit help") << 0 << CommandString::HelpTextA << 100 << GrabCM::Ok << help;
    QTest::newRow("exactly fits with its zero")
        << 0 << CommandString::HelpTextW << int(help.size()) + 1 << GrabCM::Ok << help;
    QTest::newRow("cut to the buffer") << 0 << CommandString::HelpTextA << 7 << GrabCM::InsufficientBuffer
                                       << u"Upload"_s;
    QTest::newRow("empty buffer") << 0 << CommandString::HelpTextW << 0 << GrabCM::InvalidArgument << u"unset"_s;
    QTest::newRow("other command") << 1 << CommandString::HelpTextW << 100 << GrabCM::InvalidArgument << u"unset"_s;
    QTest::newRow("verb writes nothing") << 0 << CommandString::VerbW << 100 << GrabCM::Ok << u"unset"_s;
    QTest::newRow("validate writes nothing") << 0 << CommandString::ValidateA << 0 << GrabCM::Ok << u"unset"_s;
}

void GrabCMTest::commandString()
{
    QFETCH(int, offset);
    QFETCH(CommandString, type);
    QFETCH(int, size);
    QFETCH(GrabCM::Result, result);
    QFETCH(QString, written);
    QString buffer = u"unset"_s;
    QCOMPARE(GrabCM().commandString(offset, type, buffer, size), result);
    QCOMPARE(buffer, written);
}

void GrabCMTest::invocationsThatRunNothing()
{
    // No agent is asked for any of these: the test's bus has none, and the outcome stays untouched.
    GrabCM command;
    command.initialize({ u"/tmp"_s });
    QCOMPARE(command.invokeByVerb(u"grab"_s), GrabCM::Ok);
    QCOMPARE(command.invokeByVerb(u"GRAB"_s), GrabCM::Ok);
    QCOMPARE(command.invokeByVerb(u"open"_s), GrabCM::Fail);
    QCOMPARE(command.invokeByVerb(QString()), GrabCM::Fail);
    QCOMPARE(command.invokeByPosition(1), GrabCM::Fail);
    QCOMPARE(command.lastOutcome(), FileCollector::Outcome::NotStarted);
}

QStringList GrabCMTest::actionNames(const QString& file)
{
    QDomDocument document;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || !document.setContent(&in))
        return { u"unreadable"_s };
    QStringList names;
    for (QDomElement action = document.documentElement().firstChildElement(u"action"_s); !action.isNull();
         action = action.nextSiblingElement(u"action"_s))
        names.append(
            action.firstChildElement(u"name"_s).text() + u" | "_s + action.firstChildElement(u"command"_s).text());
    return names;
}

void GrabCMTest::thunarActionKeepsTheUsersOwn()
{
    QTemporaryDir home;
    const QString file = home.filePath(u"Thunar/uca.xml"_s);
    const QString program = u"/opt/it's here/bin/shellverb"_s;
    const QString ours = u"Upload to my Vistrel account | '/opt/it'\\''s here/bin/shellverb' %F"_s;

    QVERIFY(ThunarAction(program, file).install());
    QCOMPARE(actionNames(file), QStringList { ours });

    QVERIFY(writeFile(file,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action><name>Terminal</name>"
        "<unique-id>1-1</unique-id><command>exo-open --launch TerminalEmulator %f</command></action>\n"
            + readAll(file).mid(readAll(file).indexOf("<action>"))));
    QCOMPARE(actionNames(file).size(), 2);
    // Entering it again replaces the earlier entry and keeps the user's action first.
    QVERIFY(ThunarAction(program, file).install());
    QCOMPARE(actionNames(file), (QStringList { u"Terminal | exo-open --launch TerminalEmulator %f"_s, ours }));
}

void GrabCMTest::thunarActionLeavesABrokenFileAlone()
{
    QTemporaryDir home;
    const QString file = home.filePath(u"uca.xml"_s);
    const QByteArray broken = "<actions><action><name>half";
    QVERIFY(writeFile(file, broken));
    ThunarAction action(u"/usr/bin/shellverb"_s, file);
    QVERIFY(!action.install());
    QVERIFY2(action.errorString().contains(file), qPrintable(action.errorString()));
    QCOMPARE(readAll(file), broken);
}

QTEST_GUILESS_MAIN(GrabCMTest)
#include "tst_grabcm.moc"
