#pragma once

#include "agentids.h"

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
    // "Sign in" is the OkButton.
    using enum AgentIds::Button;
    using enum AgentIds::SignInForm::Control;

    // `errorText` (empty for none) tells why the last sign-in failed.
    SignInDialog(Credentials& credentials, const QString& errorText, QWidget* parent = nullptr);

    void accept() override;

private:
    void buildControls(const QString& errorText);
    void updateSignInButton();

    Credentials& m_credentials;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_autoSignIn = nullptr;
    QPushButton* m_signIn = nullptr;
};
