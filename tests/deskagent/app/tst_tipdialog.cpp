/*
 * Tests the tip dialog that TipDialog::openTip opens for a key. showAndAnswer calls openTip with
 * no parent and a continuation. A zero-delay timer then answers whatever modal TipDialog is
 * active, and the helper records what it showed and waits until the continuation has run. The
 * tests check the title and text, that ticking "Don't show next time" stores 1 under the tips key
 * and hides that key's tip only, and that any nonzero stored number hides it.
 */
#include "core/settingsstore.h"
#include "settings/settingshive.h"
#include "ui/linklabel.h"
#include "windows/tipdialog.h"

#include "findcontrol.h"
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <QTest>
#include <QTimer>

namespace {

// What one openTip call put on the screen, if anything, and whether what follows it ran.
struct Shown {
    // Set only when the timer found a TipDialog as the active modal widget.
    bool seen = false;
    QString title;
    QString text;
    bool boldTitle = false;
    // The helper waits on this flag, so the continuation must run whether or not a dialog
    // appeared.
    bool nextRan = false;
};

// Calls openTip and answers the dialog it opens: ticks "Don't show next time" when asked, then OK.
Shown showAndAnswer(const QString& key, bool dontShowAgain)
{
    Shown shown;
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TipDialog*>(QApplication::activeModalWidget());
        // When no tip dialog is active, as for a turned-off tip, nothing is recorded and seen
        // stays false.
        if (!dialog)
            return;
        shown.seen = true;
        shown.title = control<LinkLabel>(*dialog, TipDialog::Title)->text();
        shown.boldTitle = control<LinkLabel>(*dialog, TipDialog::Title)->font().bold();
        shown.text = control<QLabel>(*dialog, TipDialog::Text)->text();
        control<QCheckBox>(*dialog, TipDialog::DontShowAgain)->setChecked(dontShowAgain);
        QTest::mouseClick(control<QPushButton>(*dialog, TipDialog::OkButton), Qt::LeftButton);
    });
    // Started before openTip so the single shot can fire inside the dialog's event loop and close
    // it.
    answer.start(0);
    TipDialog::openTip(QStringLiteral("Adding files"), QStringLiteral("Drop files here."), key, nullptr,
        [&] { shown.nextRan = true; });
    // qWaitFor gives up after its default five seconds, and its result is ignored, so the helper
    // returns whatever was recorded.
    QTest::qWaitFor([&] { return shown.nextRan; });
    return shown;
}

}

class TestTipDialog : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    }

    void init() { QFile::remove(SettingsHive::filePath(SettingsHive::Hive::User)); }

    void showsTitleAndText()
    {
        const Shown shown = showAndAnswer(QStringLiteral("AddFiles"), false);
        QVERIFY(shown.seen);
        QCOMPARE(shown.title, QStringLiteral("Adding files"));
        QVERIFY(shown.boldTitle);
        QCOMPARE(shown.text, QStringLiteral("Drop files here."));
    }

    void aTurnedOffTipNeverShowsAgain()
    {
        const QString files = QStringLiteral("AddFiles");
        const QString photos = QStringLiteral("AddPhotos");
        QVERIFY(showAndAnswer(files, true).seen);
        // Ticking the box stored 1 under the tip's own key name.
        QCOMPARE(SettingsStore::readSettingNumber(SettingsStore::tipsKey(), files, 0), quint32(1));

        QVERIFY2(!showAndAnswer(files, false).seen, "turned off");
        QVERIFY2(!showAndAnswer(files, false).seen, "still turned off");
        QVERIFY2(showAndAnswer(photos, false).seen, "another tip still shows");
        // Confirming without the tick writes nothing that would hide the tip, so it appears again.
        QVERIFY2(showAndAnswer(photos, false).seen, "a tip confirmed without the tick shows again");
    }

    void aStoredNumberOtherThanZeroTurnsTheTipOff_data()
    {
        QTest::addColumn<quint32>("stored");
        QTest::addColumn<bool>("shows");
        QTest::newRow("zero") << quint32(0) << true;
        QTest::newRow("one") << quint32(1) << false;
        // The value 5 turns the tip off just like 1.
        QTest::newRow("other") << quint32(5) << false;
    }

    void aStoredNumberOtherThanZeroTurnsTheTipOff()
    {
        QFETCH(quint32, stored);
        QFETCH(bool, shows);
        const QString key = QStringLiteral("CopyrightMusic");
        // Written after init removed the settings file, so only this value decides whether the tip
        // shows.
        QVERIFY(SettingsStore::writeSettingNumber(SettingsStore::tipsKey(), key, stored));
        QCOMPARE(showAndAnswer(key, false).seen, shows);
    }
};

QTEST_MAIN(TestTipDialog)
#include "tst_tipdialog.moc"
