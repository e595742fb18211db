/*
 * Tests that GrabCM refuses positions other than its own, and tests the ThunarAction installer,
 * which writes an action entry into an XML actions file. actionNames reads that file back as "name
 * | command" strings, so the tests can check which entries exist and in what order. writeFile and
 * readAll set up and inspect the raw file.
 */
#include "grabcm.h"
#include "shellverbstrings.h"
#include "testfiles.h"
#include "thunaraction.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class GrabCMTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void otherPositionsRunNothing();
    void thunarActionKeepsTheUsersOwn();
    void thunarActionLeavesABrokenFileAlone();

private:
    static QStringList actionNames(const QString& file);
};

void GrabCMTest::otherPositionsRunNothing()
{
    // No agent is asked: the test's bus has none, and the outcome stays untouched.
    GrabCM command;
    command.initialize({ u"/tmp"_s });
    // Position 1 gives Fail without starting a collection, so the outcome is still NotStarted.
    QCOMPARE(command.invokeByPosition(1), GrabCM::Fail);
    QCOMPARE(command.lastOutcome(), FileCollector::Outcome::NotStarted);
}

QStringList GrabCMTest::actionNames(const QString& file)
{
    QDomDocument document;
    QFile in(file);
    // A file that cannot be opened or parsed yields the single marker "unreadable", so a
    // comparison fails visibly instead of matching an empty list.
    if (!in.open(QIODevice::ReadOnly) || !document.setContent(&in))
        return { u"unreadable"_s };
    QStringList names;
    // Only direct action children of the root element are visited, each reduced to the texts of
    // its name and command elements.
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
    // The program path holds a space and a single quote. The expected command shows it wrapped in
    // single quotes, with the inner quote written as '\'' and followed by %F.
    const QString program = u"/opt/it's here/bin/shellverb"_s;
    const QString ours = u"Upload to my Vistrel account | '/opt/it'\\''s here/bin/shellverb' %F"_s;

    // The Thunar subfolder does not exist yet inside the fresh temporary home, so install must
    // create it.
    QVERIFY(ThunarAction(program, file).install());
    QCOMPARE(actionNames(file), QStringList { ours });

    // Writes a user's own action followed by everything from the installed file's first <action>
    // on. The file then holds the user's entry first and the installed one second.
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
    // An unparsable file makes install fail with an error naming the file, and the file's bytes
    // stay exactly as written.
    QVERIFY(!action.install());
    QVERIFY2(action.errorString().contains(file), qPrintable(action.errorString()));
    QCOMPARE(readAll(file), broken);
}

QTEST_GUILESS_MAIN(GrabCMTest)
#include "tst_grabcm.moc"
