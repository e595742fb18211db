/*
 * Builds the sign-in form and ties it to a Credentials object. The constructor loads the stored
 * credentials to prefill the e-mail box, and the Sign in button stays disabled until both boxes
 * hold text. accept writes both values and the automatic sign-in choice back, then saves, before
 * the dialog closes. addControl tags every control with its Control id in a controlId property
 * and, unless unnamed, with the object name control<id>. The two links open pages from the
 * settings in the browser.
 */
#include "signindialog.h"

#include "agentsettings.h"
#include "browserlauncher.h"
#include "credentials.h"
#include "linklabel.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Labels that nothing refers to carry the template's "no identifier".
constexpr int unnamedControl = -1;

}

SignInDialog::SignInDialog(Credentials& credentials, const QString& errorText, QWidget* parent)
    : QDialog(parent)
    , m_credentials(credentials)
{
    setWindowTitle(QStringLiteral("Sign In to your Vistrel account"));
    buildControls(errorText);

    m_credentials.load();
    m_email->setText(m_credentials.email());
    // The password is never put back into the box: it is typed afresh each time.
    m_password->clear();
    // Starts unchecked whatever was loaded, so automatic sign-in is kept only when it is chosen
    // again.
    m_autoSignIn->setChecked(false);
    (m_email->text().isEmpty() ? m_email : m_password)->setFocus();
    // Run once here because setting the text may emit no change, leaving the button in its initial
    // state.
    updateSignInButton();
}

void SignInDialog::accept()
{
    // Applies the same rule as the button, so no route to accept stores an empty address or
    // password.
    if (!m_signIn->isEnabled())
        return;
    m_credentials.setEmail(m_email->text());
    m_credentials.setPassword(m_password->text());
    m_credentials.setAutoLogin(m_autoSignIn->isChecked());
    m_credentials.save();
    QDialog::accept();
}

void SignInDialog::buildControls(const QString& errorText)
{
    auto* error = addControl(ErrorText, new LinkLabel(errorText));
    error->setClickable(false);
    error->setColor(LinkLabel::errorRed());
    error->setBold(true);
    error->setWordWrap(true);
    // Hidden when empty, so a first sign-in shows no blank error line.
    error->setHidden(errorText.isEmpty());

    m_email = addControl(EmailBox, new QLineEdit);
    m_password = addControl(PasswordBox, new QLineEdit);
    m_password->setEchoMode(QLineEdit::Password);
    m_autoSignIn = addControl(AutoSignIn, new QCheckBox(QStringLiteral("Sign me in automatically")));
    connect(m_email, &QLineEdit::textChanged, this, &SignInDialog::updateSignInButton);
    connect(m_password, &QLineEdit::textChanged, this, &SignInDialog::updateSignInButton);

    auto* form = new QFormLayout;
    form->addRow(addControl(unnamedControl, new QLabel(QStringLiteral("E-mail address:"))), m_email);
    form->addRow(addControl(unnamedControl, new QLabel(QStringLiteral("Password:"))), m_password);
    form->addRow(QString(), m_autoSignIn);

    auto* forgot = addControl(ForgotPassword, new LinkLabel(QStringLiteral("I forgot my password")));
    auto* join = addControl(NoAccount, new LinkLabel(QStringLiteral("I don't have an account")));
    for (LinkLabel* link : { forgot, join })
        link->setUnderline(true);
    connect(forgot, &LinkLabel::clicked, this,
        [] { BrowserLauncher::open(AgentSettings::instance().forgotPasswordUrl()); });
    connect(join, &LinkLabel::clicked, this, [] { BrowserLauncher::open(AgentSettings::instance().newAccountUrl()); });

    auto* buttons = new QDialogButtonBox;
    m_signIn = addControl(SignInButton, buttons->addButton(QStringLiteral("Sign in"), QDialogButtonBox::AcceptRole));
    m_signIn->setDefault(true);
    addControl(CancelButton, buttons->addButton(QDialogButtonBox::Cancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &SignInDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SignInDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(error);
    layout->addLayout(form);
    layout->addWidget(forgot);
    layout->addWidget(join);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

void SignInDialog::updateSignInButton()
{
    m_signIn->setEnabled(!m_email->text().isEmpty() && !m_password->text().isEmpty());
}

template <typename T> T* SignInDialog::addControl(int id, T* widget)
{
    widget->setProperty("controlId", id);
    // Unnamed labels all carry the id -1 but get no object name, so each object name stays unique
    // to one control.
    if (id != unnamedControl)
        widget->setObjectName(QStringLiteral("control%1").arg(id));
    return widget;
}
