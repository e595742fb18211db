// The capture and recording tools are started from the bin/ folder given, with their arguments, and a
// tool that is missing or cannot run is reported by name, never passed over in silence.
#include "service/toollauncher.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Tool = ToolLauncher::Tool;

class TestToolLauncher : public QObject {
    Q_OBJECT

    QTemporaryDir m_bin;

    // A tool that writes its arguments, one per line, beside itself.
    bool installTool(const QString& name, bool executable = true)
    {
        QFile script(m_bin.filePath(name));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.ran\"\n");
        script.close();
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | (executable ? QFile::ExeOwner : QFile::Permissions());
        return script.setPermissions(mode);
    }

    QByteArray argumentsSeenBy(const QString& name)
    {
        QFile ran(m_bin.filePath(name + u".ran"_s));
        return QTest::qWaitFor([&] { return ran.exists(); }, 10000) && ran.open(QIODevice::ReadOnly) ? ran.readAll()
                                                                                                     : QByteArray();
    }

private Q_SLOTS:
    void startsTheToolWithItsArguments()
    {
        QVERIFY(installTool(u"screentake"_s));
        ToolLauncher launcher(m_bin.path());
        QVERIFY(launcher.isInstalled(Tool::ScreenCapture));
        QVERIFY2(launcher.start(Tool::ScreenCapture, { u"/Shape=Ellipse"_s }), qPrintable(launcher.error()));
        QCOMPARE(argumentsSeenBy(u"screentake"_s), QByteArray("/Shape=Ellipse\n"));
    }

    void aMissingOrUnrunnableToolIsNamed_data()
    {
        QTest::addColumn<Tool>("tool");
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("present");
        QTest::newRow("missing recorder") << Tool::VoiceRecorder << u"voicetake"_s << false;
        QTest::newRow("video recorder not executable") << Tool::VideoRecorder << u"videotake"_s << true;
    }

    void aMissingOrUnrunnableToolIsNamed()
    {
        QFETCH(Tool, tool);
        QFETCH(QString, program);
        QFETCH(bool, present);
        if (present)
            QVERIFY(installTool(program, false));
        ToolLauncher launcher(m_bin.path());
        QVERIFY(!launcher.isInstalled(tool));
        QVERIFY(!launcher.start(tool));
        QVERIFY2(launcher.error().contains(m_bin.filePath(program)), qPrintable(launcher.error()));
        QVERIFY(!QFile::exists(m_bin.filePath(program + u".ran"_s)));
    }
};

QTEST_GUILESS_MAIN(TestToolLauncher)
#include "tst_toollauncher.moc"
