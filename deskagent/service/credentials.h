#pragma once

#include <QString>

#include <memory>

class SecretKeyring;

// The user's sign-in details: the e-mail address, the password, and the "Sign me in automatically"
// choice, remembered in the user's settings. The password is stored only when that choice is on,
// and only sealed (see PasswordProtection).
class Credentials {
public:
    // What a sign-in needs; the session keeps its own copy.
    struct SignIn {
        QString email;
        QString password;
    };

    // Uses the user's Secret Service keyring.
    Credentials();
    explicit Credentials(std::shared_ptr<SecretKeyring> keyring);

    QString email() const { return m_email; }
    void setEmail(const QString& email) { m_email = email; }
    QString password() const { return m_password; }
    void setPassword(const QString& password) { m_password = password; }

    // The choice as stored, and the working copy that decides whether the agent signs in by itself.
    bool autoLogin() const { return m_autoLogin; }
    bool autoLoginArmed() const { return m_autoLoginArmed; }
    // The dialog's check box: sets both.
    void setAutoLogin(bool on);
    // The user cancelled the sign-in dialog: no automatic sign-in until the next load or choice.
    void disarmAutoLogin() { m_autoLoginArmed = false; }

    // Reads the address and the choice (both flags), then the password. A password that is missing
    // or cannot be opened leaves the one in memory as it was. True when the password was restored.
    bool load();
    // Writes the choice; with it on, the sealed password (an old one stays when sealing fails);
    // then the address. With it off the stored password is left as it is.
    // True when everything meant to be stored was stored.
    bool save();

    SignIn credentials() const { return { m_email, m_password }; }

    static QString settingsKey(); // where the values below live, in the user's settings
    static QString emailValueName(); // "Service_User"
    static QString passwordValueName(); // "Service_Pass"
    static QString autoLoginValueName(); // "Service_AutoLogin"

private:
    std::shared_ptr<SecretKeyring> m_keyring;
    QString m_email;
    QString m_password;
    bool m_autoLogin = false;
    bool m_autoLoginArmed = false;
};
