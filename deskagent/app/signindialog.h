#pragma once

#include <QDialog>

class Credentials;
class QCheckBox;
class QLineEdit;
class QPushButton;

// Asks for the e-mail address and password. "Sign in" stores them, with the automatic sign-in
// choice, in the credentials before the dialog closes; Cancel leaves the credentials untouched
// apart from what loading them read.
class SignInDialog : public QDialog {
    Q_OBJECT

public:
    enum Control {
        SignInButton = 1,
        CancelButton = 2,
        EmailBox = 208,
        PasswordBox = 209,
        AutoSignIn = 210,
        ForgotPassword = 215,
        NoAccount = 216,
        ErrorText = 217,
    };

    // `errorText` (empty for none) tells why the last sign-in failed.
    SignInDialog(Credentials& credentials, const QString& errorText, QWidget* parent = nullptr);

    void accept() override;

private:
    void buildControls(const QString& errorText);
    void updateSignInButton();
    template <typename T> T* addControl(int id, T* widget);

    Credentials& m_credentials;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_autoSignIn = nullptr;
    QPushButton* m_signIn = nullptr;
};
