/*
 * Builds the sign-in form and fills the e-mail box from the credentials it loads first. The "Sign
 * in" button stays enabled only while both boxes hold text. Accepting writes the e-mail address,
 * password and automatic sign-in choice into the credentials and saves them before the dialog
 * closes.
 */
#include "windows/signindialog.h"

#include "core/agentsettings.h"
#include "service/credentials.h"
#include "ui/browserlauncher.h"
#include "ui/controlid.h"
#include "ui/linklabel.h"
#include "ui/palette.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SignInDialog::SignInDialog(Credentials& credentials, const QString& errorText, QWidget* parent)
    : QDialog(parent)
    , m_credentials(credentials)
{
    setWindowTitle(QStringLiteral("Sign In to your Vistrel account"));
    buildControls(errorText);

    // Loading comes before the e-mail box is filled, so the box shows what is stored rather than
    // what the object held before.
    m_credentials.load();
    m_email->setText(m_credentials.email());
    // The password is never put back into the box: it is typed afresh each time.
    m_password->clear();
    // The automatic sign-in box always starts unticked, whatever choice was stored.
    m_autoSignIn->setChecked(false);
    (m_email->text().isEmpty() ? m_email : m_password)->setFocus();
    // An empty address and an already empty password box may emit no textChanged, so the button's
    // first state is set here.
    updateSignInButton();
}

void SignInDialog::accept()
{
    // accept() can also be called without clicking the button, so it applies the same rule as the
    // button: nothing is stored while a box is empty.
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
    // The error line shows only when there is a reason to show. It is red and bold and reacts to
    // no clicks.
    auto* error = ControlId::tag(new LinkLabel(errorText), ErrorText);
    error->setClickable(false);
    error->setColor(Palette::errorRed());
    error->setBold(true);
    error->setWordWrap(true);
    error->setHidden(errorText.isEmpty());

    m_email = ControlId::tag(new QLineEdit, EmailBox);
    m_password = ControlId::tag(new QLineEdit, PasswordBox);
    m_password->setEchoMode(QLineEdit::Password);
    m_autoSignIn = ControlId::tag(new QCheckBox(QStringLiteral("Sign me in automatically")), AutoSignIn);
    // These connections exist before the constructor fills the boxes, so filling them already
    // updates the button.
    connect(m_email, &QLineEdit::textChanged, this, &SignInDialog::updateSignInButton);
    connect(m_password, &QLineEdit::textChanged, this, &SignInDialog::updateSignInButton);

    auto* form = new QFormLayout;
    form->addRow(ControlId::tag(new QLabel(QStringLiteral("E-mail address:")), ControlId::none), m_email);
    form->addRow(ControlId::tag(new QLabel(QStringLiteral("Password:")), ControlId::none), m_password);
    form->addRow(QString(), m_autoSignIn);

    auto* forgot = ControlId::tag(new LinkLabel(QStringLiteral("I forgot my password")), ForgotPassword);
    auto* join = ControlId::tag(new LinkLabel(QStringLiteral("I don't have an account")), NoAccount);
    for (LinkLabel* link : { forgot, join })
        link->setUnderline(true);
    // Each link reads its address from the settings when it is clicked, not when the dialog is
    // built.
    connect(forgot, &LinkLabel::clicked, this,
        [] { BrowserLauncher::open(AgentSettings::instance().forgotPasswordUrl()); });
    connect(join, &LinkLabel::clicked, this, [] { BrowserLauncher::open(AgentSettings::instance().newAccountUrl()); });

    auto* buttons = new QDialogButtonBox;
    // The button has the accept role, so `accepted` below reaches this class's accept() with its
    // guard.
    m_signIn = ControlId::tag(buttons->addButton(QStringLiteral("Sign in"), QDialogButtonBox::AcceptRole), OkButton);
    m_signIn->setDefault(true);
    ControlId::tag(buttons->addButton(QDialogButtonBox::Cancel), CancelButton);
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
