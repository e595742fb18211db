// The tools with windows started where there is no display (a terminal, a service, a display that
// is gone): each says so on standard error and ends with status 1, never by abort.
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TestWithoutDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void endsWithAMessage_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("display");
        QTest::newRow("screentake, none set") << u"screentake"_s << QString();
        QTest::newRow("screentake, gone") << u"screentake"_s << u":97"_s;
        QTest::newRow("voicetake, none set") << u"voicetake"_s << QString();
        QTest::newRow("voicetake, gone") << u"voicetake"_s << u":97"_s;
    }

    void endsWithAMessage()
    {
        QFETCH(QString, program);
        QFETCH(QString, display);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"WAYLAND_DISPLAY"_s);
        environment.remove(u"DISPLAY"_s);
        if (!display.isEmpty())
            environment.insert(u"DISPLAY"_s, display);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(qEnvironmentVariable("VISTREL_BIN_DIR") + u'/' + program);
        QVERIFY(tool.waitForFinished(60000));
        const QByteArray error = tool.readAllStandardError();
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY2(error.contains((program + u": there is no display"_s).toUtf8()), error.constData());
    }
};

QTEST_GUILESS_MAIN(TestWithoutDisplay)
#include "tst_withoutdisplay.moc"
