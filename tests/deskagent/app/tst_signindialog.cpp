/*
 * Tests the sign-in dialog against an in-memory keyring and a temporary config directory.
 * initTestCase points XDG_CONFIG_HOME at that directory, and init deletes the user settings file
 * before each test function and each data row. Each test builds a Credentials on the shared
 * keyring and opens a SignInDialog with it and an error text. It then finds the controls through
 * control<T> by their ids, types and clicks, and checks the widgets, the dialog result and what
 * reached the settings store. The keyring is a member of the single test object, so secrets
 * written in one test stay for the later ones.
 */
#include "core/settingsstore.h"
#include "facilities/secretkeyring.h"
#include "service/agentstrings.h"
#include "service/credentials.h"
#include "settings/settingshive.h"
#include "ui/linklabel.h"
#include "windows/signindialog.h"

#include "findcontrol.h"
#include "screenshot.h"
#include <QCheckBox>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <QTest>

namespace {

// Holds the secrets in memory, so the dialog's tests need no keyring daemon.
class MemoryKeyring : public SecretKeyring {
public:
    // Unknown names give NotFound and leave secret untouched, rather than handing back an empty
    // value.
    Status read(const QString& name, QByteArray& secret) override
    {
        if (!m_secrets.contains(name))
            return Status::NotFound;
        secret = m_secrets.value(name);
        return Status::Ok;
    }
    // Replaces any secret already stored under the same name and never reports a failure.
    Status write(const QString& name, const QByteArray& secret) override
    {
        m_secrets.insert(name, secret);
        return Status::Ok;
    }
    // Removing a name that was never stored still returns Ok.
    Status remove(const QString& name) override
    {
        m_secrets.remove(name);
        return Status::Ok;
    }

private:
    QHash<QString, QByteArray> m_secrets;
};

// Used both as the stored address and as the address typed into the dialog.
const QString ann = QStringLiteral("ann@example.org");
// The error text passed to the dialog, taken from AgentStrings so the label comparison matches
// whatever that table holds.
const QString wrongPassword = AgentStrings::text(AgentStrings::WrongEmailOrPassword);

}

class TestSignInDialog : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;
    // Shared by every test, and init does not clear it: only the settings file is removed between
    // tests.
    std::shared_ptr<MemoryKeyring> m_keyring = std::make_shared<MemoryKeyring>();

    // Saves through a Credentials of its own, so a Credentials created afterwards on the same
    // keyring starts with this address.
    void storeEmail(const QString& email)
    {
        Credentials stored(m_keyring);
        stored.setEmail(email);
        QVERIFY(stored.save());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Set once, before any test reads or writes settings, and kept for the rest of the
        // process.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    }

    // Removing a file that does not exist just returns false, so the first test needs no special
    // case.
    void init() { QFile::remove(SettingsHive::filePath(SettingsHive::Hive::User)); }

    void opensWithTheStoredAddress_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("focused");
        // A known address should put focus on the password box, and no address should put it on
        // the email box.
        QTest::newRow("address known") << ann << int(SignInDialog::PasswordBox);
        QTest::newRow("nothing stored") << QString() << int(SignInDialog::EmailBox);
    }

    void opensWithTheStoredAddress()
    {
        QFETCH(QString, stored);
        QFETCH(int, focused);
        // The row with an empty address stores nothing, so the dialog must open with an empty
        // email box.
        if (!stored.isEmpty())
            storeEmail(stored);
        Credentials credentials(m_keyring);
        SignInDialog dialog(credentials, wrongPassword);
        QCOMPARE(control<QLineEdit>(dialog, SignInDialog::EmailBox)->text(), stored);
        auto* password = control<QLineEdit>(dialog, SignInDialog::PasswordBox);
        QVERIFY(password->text().isEmpty());
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(!control<QCheckBox>(dialog, SignInDialog::AutoSignIn)->isChecked());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The data tag names the image, for example "signindialog-address known".
        saveScreenshot(dialog, QStringLiteral("signindialog-") + QString::fromLatin1(QTest::currentDataTag()));
        // A focus widget with no id maps to ControlId::none, which fails against either expected
        // box.
        QCOMPARE(ControlId::of(dialog.focusWidget()).value_or(ControlId::none), focused);
    }

    void signInNeedsBothBoxes_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both") << ann << QStringLiteral("pw") << true;
        QTest::newRow("no password") << ann << QString() << false;
        QTest::newRow("no address") << QString() << QStringLiteral("pw") << false;
        QTest::newRow("neither") << QString() << QString() << false;
    }

    void signInNeedsBothBoxes()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        // Every row starts from a stored address and clears the box, so the button's state depends
        // only on what is typed.
        storeEmail(ann);
        Credentials credentials(m_keyring);
        SignInDialog dialog(credentials, QString());
        auto* signIn = control<QPushButton>(dialog, SignInDialog::OkButton);
        // Only the email is prefilled, so OK must start disabled.
        QVERIFY2(!signIn->isEnabled(), "the password box starts empty");
        auto* emailBox = control<QLineEdit>(dialog, SignInDialog::EmailBox);
        emailBox->clear();
        // keyClicks with an empty string types nothing and leaves the box empty.
        QTest::keyClicks(emailBox, email);
        QTest::keyClicks(control<QLineEdit>(dialog, SignInDialog::PasswordBox), password);
        QCOMPARE(signIn->isEnabled(), enabled);
    }

    void errorTextIsRedAndBold_data()
    {
        QTest::addColumn<QString>("error");
        QTest::newRow("after a rejected sign-in") << wrongPassword;
        QTest::newRow("no error") << QString();
    }

    void errorTextIsRedAndBold()
    {
        QFETCH(QString, error);
        Credentials credentials(m_keyring);
        SignInDialog dialog(credentials, error);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* label = control<LinkLabel>(dialog, SignInDialog::ErrorText);
        // With no error the label is hidden, yet its text, colour and boldness are still checked.
        QCOMPARE(label->isVisible(), !error.isEmpty());
        QCOMPARE(label->text(), error);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(200, 0, 0));
        QVERIFY(label->font().bold());
    }

    void signInStoresTheCredentials_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("sign me in automatically") << true;
        QTest::newRow("only this time") << false;
    }

    void signInStoresTheCredentials()
    {
        QFETCH(bool, automatic);
        const QString password = QStringLiteral("correct horse");
        Credentials credentials(m_keyring);
        SignInDialog dialog(credentials, QString());
        dialog.show();
        QTest::keyClicks(control<QLineEdit>(dialog, SignInDialog::EmailBox), ann);
        QTest::keyClicks(control<QLineEdit>(dialog, SignInDialog::PasswordBox), password);
        control<QCheckBox>(dialog, SignInDialog::AutoSignIn)->setChecked(automatic);
        // With both boxes filled, clicking OK must accept the dialog.
        QTest::mouseClick(control<QPushButton>(dialog, SignInDialog::OkButton), Qt::LeftButton);

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(credentials.email(), ann);
        QCOMPARE(credentials.password(), password);
        QCOMPARE(credentials.autoLogin(), automatic);
        // The armed flag is expected to follow the checkbox exactly like autoLogin.
        QCOMPARE(credentials.autoLoginArmed(), automatic);
        const QString root = SettingsStore::rootKey();
        QCOMPARE(SettingsStore::readSettingText(root, QStringLiteral("Service_User")), ann);
        // The default 7 is neither 0 nor 1, so a missing Service_AutoLogin entry fails the
        // comparison instead of passing as false.
        QCOMPARE(SettingsStore::readSettingNumber(root, QStringLiteral("Service_AutoLogin"), 7), quint32(automatic));
        QFile settings(SettingsHive::filePath(SettingsHive::Hive::User));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        // Searches the raw bytes of the settings file for the password's UTF-8 form.
        QVERIFY2(!settings.readAll().contains(password.toUtf8()), "the password never lies in the settings as text");
    }

    void cancelStoresNothing()
    {
        Credentials credentials(m_keyring);
        SignInDialog dialog(credentials, QString());
        dialog.show();
        QTest::keyClicks(control<QLineEdit>(dialog, SignInDialog::EmailBox), ann);
        QTest::keyClicks(control<QLineEdit>(dialog, SignInDialog::PasswordBox), QStringLiteral("pw"));
        // Both boxes are filled first, so a rejected dialog that stored nothing shows Cancel
        // discards the typed values.
        QTest::mouseClick(control<QPushButton>(dialog, SignInDialog::CancelButton), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(credentials.email().isEmpty());
        QVERIFY(SettingsStore::readSettingText(SettingsStore::rootKey(), QStringLiteral("Service_User")).isEmpty());
    }
};

QTEST_MAIN(TestSignInDialog)
#include "tst_signindialog.moc"
