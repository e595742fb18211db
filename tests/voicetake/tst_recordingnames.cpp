// The names a recording gets: its files in the work folder and the name handed to the agent.
#include "recordingnames.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestRecordingNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void documentName_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("name");
        const QString date = u"Tuesday, December 15, 2026"_s;
        QTest::newRow("afternoon") << QTime(13, 5, 9) << u"Recording %1 01:05:09"_s.arg(date);
        QTest::newRow("noon") << QTime(12, 0, 0) << u"Recording %1 12:00:00"_s.arg(date);
        QTest::newRow("midnight") << QTime(0, 30, 1) << u"Recording %1 12:30:01"_s.arg(date);
        QTest::newRow("morning") << QTime(9, 59, 59) << u"Recording %1 09:59:59"_s.arg(date);
    }

    void documentName()
    {
        QFETCH(QTime, time);
        QFETCH(QString, name);
        const QDateTime when(QDate(2026, 12, 15), time);
        QCOMPARE(RecordingNames::documentName(when, QLocale(QLocale::English, QLocale::UnitedStates)), name);
    }

    void wavePathsAreUniqueAndMarked()
    {
        QTemporaryDir folder;
        const QString first = RecordingNames::newWavePath(folder.path());
        const QString second = RecordingNames::newWavePath(folder.path());
        QVERIFY(first != second);
        for (const QString& path : { first, second }) {
            QVERIFY2(QFileInfo(path).fileName().startsWith(u"QZ"_s), qPrintable(path));
            QVERIFY(path.endsWith(u".vistrel_recording.wav"_s));
            QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
            QVERIFY(QFileInfo::exists(path));
        }
        QVERIFY(RecordingNames::mp3Path(first).endsWith(u".vistrel_recording.wav.mp3"_s));
        // A folder where nothing can be made sends the file to the temporary folder.
        const QString elsewhere = RecordingNames::newWavePath(folder.filePath(u"missing"_s));
        QCOMPARE(QFileInfo(elsewhere).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        QFile::remove(elsewhere);
    }

    // With no folder to write in, saving fails instead of using a name in the current folder, where
    // a failed save would remove a file of the user's.
    void noWritableFolderGivesNoPath()
    {
        QTemporaryDir current;
        const QString home = QDir::currentPath();
        const QByteArray temporary = qgetenv("TMPDIR");
        QDir::setCurrent(current.path());
        qputenv("TMPDIR", QFile::encodeName(current.filePath(u"missing-tmp"_s)));
        const QString path = RecordingNames::newWavePath(current.filePath(u"missing"_s));
        const QString relative = RecordingNames::newWavePath(u"."_s);
        if (temporary.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", temporary);
        QDir::setCurrent(home);
        QCOMPARE(path, QString());
        QCOMPARE(relative, QString());
        QVERIFY(QDir(current.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRecordingNames)
#include "tst_recordingnames.moc"
