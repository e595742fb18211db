/*
 * Shows a titled hint and remembers, per tip key, when the user asked not to see it again.
 * openTip() checks that setting, then either runs the follow-up at once or opens the dialog
 * modally without waiting and runs the follow-up when it finishes.
 */
#include "windows/tipdialog.h"

#include "core/settingsstore.h"
#include "ui/controlid.h"
#include "ui/linklabel.h"
#include "ui/palette.h"
#include "windows/windowpictures.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>

TipDialog::TipDialog(const QString& title, const QString& text, const QString& tipKey, QWidget* parent)
    : QDialog(parent)
    , m_tipKey(tipKey)
{
    setWindowTitle(QStringLiteral("Tip"));

    auto* picture = ControlId::tag(new QLabel, ControlId::none);
    picture->setPixmap(WindowPictures::picture(QStringLiteral("tip")));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* heading = ControlId::tag(new LinkLabel(title), Title);
    heading->setClickable(false);
    heading->setColor(Palette::black());
    heading->setBold(true);
    auto* body = ControlId::tag(new QLabel(text), Text);
    // Plain text, so markup-like characters in the tip are shown as typed.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    m_dontShowAgain = ControlId::tag(new QCheckBox(QStringLiteral("Don't show next time")), DontShowAgain);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    ControlId::tag(buttons->button(QDialogButtonBox::Ok), OkButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &TipDialog::accept);

    auto* layout = new QGridLayout(this);
    // The picture spans the heading and body rows; the check box and buttons sit below it.
    layout->addWidget(picture, 0, 0, 2, 1);
    layout->addWidget(heading, 0, 1);
    layout->addWidget(body, 1, 1);
    layout->addWidget(m_dontShowAgain, 2, 1);
    layout->addWidget(buttons, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    setMinimumWidth(340);
}

void TipDialog::openTip(
    const QString& title, const QString& text, const QString& tipKey, QWidget* parent, std::function<void()> next)
{
    // A turned-off tip runs `next` before openTip returns, so callers must not depend on it
    // running later.
    if (isTurnedOff(tipKey)) {
        next();
        return;
    }
    auto* dialog = new TipDialog(title, text, tipKey, parent);
    // The dialog deletes itself once closed. `finished` fires for OK and for Escape or the close
    // box alike, so `next` runs after every close.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &QDialog::finished, dialog, std::move(next));
    dialog->open();
}

bool TipDialog::isTurnedOff(const QString& tipKey)
{
    // A missing setting reads as 0, so tips are shown until a non-zero value was written.
    return SettingsStore::readSettingNumber(SettingsStore::tipsKey(), tipKey, 0) != 0;
}

void TipDialog::accept()
{
    // Only the OK path stores the choice: a ticked box closed with Escape goes through reject()
    // and is forgotten.
    if (m_dontShowAgain->isChecked())
        SettingsStore::writeSettingNumber(SettingsStore::tipsKey(), m_tipKey, 1);
    QDialog::accept();
}
