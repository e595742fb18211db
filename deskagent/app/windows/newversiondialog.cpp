/*
 * Builds the dialog that offers the announced version: a plain-text message, a Yes/No choice with
 * Yes preselected, a hidden reminder combo and one OK button. accept records the choice and, for
 * Yes with a non-empty download address, opens that address in the browser once the dialog has
 * closed.
 */
#include "windows/newversiondialog.h"

#include "ui/browserlauncher.h"
#include "ui/controlid.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

NewVersionDialog::NewVersionDialog(const VersionNotice& notice, QWidget* parent)
    : QDialog(parent)
    , m_notice(notice)
{
    setWindowTitle(QStringLiteral("New Version ") + notice.version);

    auto* message = ControlId::tag(new QLabel(notice.message), Message);
    // Plain text, so any markup in the service's message is shown as typed rather than rendered.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    m_yes = ControlId::tag(new QRadioButton(QStringLiteral("Yes")), Yes);
    auto* no = ControlId::tag(new QRadioButton(QStringLiteral("No")), No);
    m_yes->setChecked(true);
    // Kept for the reminder choice, which the agent does not offer.
    m_remindAfter = ControlId::tag(new QComboBox, RemindAfter);
    m_remindAfter->addItems({ QStringLiteral("One day"), QStringLiteral("A week"), QStringLiteral("A month") });
    m_remindAfter->setCurrentIndex(0);
    m_remindAfter->setEnabled(false);
    m_remindAfter->hide();
    // The combo is enabled only while "No" is checked, although it stays hidden either way.
    connect(no, &QRadioButton::toggled, m_remindAfter, &QComboBox::setEnabled);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    ControlId::tag(buttons->button(QDialogButtonBox::Ok), OkButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &NewVersionDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(m_yes);
    layout->addWidget(no);
    layout->addWidget(m_remindAfter);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

void NewVersionDialog::accept()
{
    // Recorded before QDialog::accept, so downloadChosen() already holds the answer for anything
    // that reacts to the dialog finishing.
    m_downloadChosen = m_yes->isChecked();
    QDialog::accept();
    // An empty address opens nothing, even with Yes chosen.
    if (m_downloadChosen && !m_notice.downloadAddress.isEmpty())
        BrowserLauncher::open(m_notice.downloadAddress);
}
