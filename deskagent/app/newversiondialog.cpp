/*
 * Builds the new-version dialog from a VersionNotice: the message, a Yes/No choice with Yes
 * preselected, a hidden reminder list and an OK button. Each control is tagged with its Control
 * id. accept() records the choice, closes the dialog, and then opens the download address when Yes
 * was chosen and the notice has one.
 */
#include "newversiondialog.h"

#include "browserlauncher.h"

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

    auto* message = addControl(Message, new QLabel(notice.message));
    // Plain text, so any markup in the service's message is shown as typed.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    m_yes = addControl(Yes, new QRadioButton(QStringLiteral("Yes")));
    auto* no = addControl(No, new QRadioButton(QStringLiteral("No")));
    m_yes->setChecked(true);
    // Kept for the reminder choice, which the agent does not offer.
    m_remindAfter = addControl(RemindAfter, new QComboBox);
    m_remindAfter->addItems({ QStringLiteral("One day"), QStringLiteral("A week"), QStringLiteral("A month") });
    m_remindAfter->setCurrentIndex(0);
    m_remindAfter->setEnabled(false);
    m_remindAfter->hide();
    // Choosing No enables the reminder list, but the list stays hidden either way.
    connect(no, &QRadioButton::toggled, m_remindAfter, &QComboBox::setEnabled);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    addControl(OkButton, buttons->button(QDialogButtonBox::Ok));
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
    // Read before QDialog::accept, so downloadChosen() is already set when finished is emitted.
    m_downloadChosen = m_yes->isChecked();
    QDialog::accept();
    if (m_downloadChosen && !m_notice.downloadAddress.isEmpty())
        BrowserLauncher::open(m_notice.downloadAddress);
}

template <typename T> T* NewVersionDialog::addControl(int id, T* widget)
{
    // For example, Yes (212) gets the property controlId=212 and the object name "control212".
    widget->setProperty("controlId", id);
    widget->setObjectName(QStringLiteral("control%1").arg(id));
    return widget;
}
