#include "windows/newversiondialog.h"

#include "findcontrol.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <QTest>

namespace {

VersionNotice notice(const QString& address)
{
    return { QStringLiteral("1.200"), QStringLiteral("A faster uploader is ready."), address };
}

bool writeProgram(const QString& path, const QByteArray& script)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(script) == script.size()
        && file.setPermissions(file.permissions() | QFile::ExeOwner);
}

}

class TestNewVersionDialog : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_bin;
    QString m_opened;

    QStringList openedPages() const
    {
        QFile log(m_opened);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Chooses Yes or No and confirms.
    static void answer(NewVersionDialog& dialog, int choice)
    {
        dialog.show();
        control<QRadioButton>(dialog, choice)->click();
        QTest::mouseClick(control<QPushButton>(dialog, NewVersionDialog::OkButton), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // No default browser is known here, so pages go to the desktop's opener, which only notes them.
        QVERIFY(m_bin.isValid());
        m_opened = m_bin.filePath(QStringLiteral("opened.txt"));
        QVERIFY(writeProgram(m_bin.filePath(QStringLiteral("xdg-settings")), "#!/bin/sh\nexit 1\n"));
        QVERIFY(writeProgram(m_bin.filePath(QStringLiteral("xdg-open")),
            "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(m_opened) + "'\n"));
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + qgetenv("PATH"));
    }

    void showsTheOffer()
    {
        NewVersionDialog dialog(notice(QStringLiteral("http://127.0.0.1:9/download")));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("New Version 1.200"));
        QCOMPARE(
            control<QLabel>(dialog, NewVersionDialog::Message)->text(), QStringLiteral("A faster uploader is ready."));
        QVERIFY(control<QRadioButton>(dialog, NewVersionDialog::Yes)->isChecked());
        auto* remind = control<QComboBox>(dialog, NewVersionDialog::RemindAfter);
        QCOMPARE(remind->count(), 3);
        QCOMPARE(remind->currentText(), QStringLiteral("One day"));
        QVERIFY(remind->isHidden());
        QVERIFY(!remind->isEnabled());
        control<QRadioButton>(dialog, NewVersionDialog::No)->setChecked(true);
        QVERIFY(remind->isEnabled());
    }

    void onlyYesOpensTheDownloadPage()
    {
        NewVersionDialog declined(notice(QStringLiteral("http://127.0.0.1:9/declined")));
        answer(declined, NewVersionDialog::No);
        QVERIFY(!declined.downloadChosen());

        NewVersionDialog accepted(notice(QStringLiteral("http://127.0.0.1:9/download?v=1.200")));
        answer(accepted, NewVersionDialog::Yes);
        QVERIFY(accepted.downloadChosen());
        QTRY_VERIFY(!openedPages().isEmpty());
        QCOMPARE(openedPages(), QStringList({ QStringLiteral("http://127.0.0.1:9/download?v=1.200") }));
    }
};

QTEST_MAIN(TestNewVersionDialog)
#include "tst_newversiondialog.moc"
