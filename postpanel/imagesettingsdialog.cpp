/*
 * Asks how the pictures of an upload are sized and stores the answer under "ResizeImages". When
 * not opened from the menu, it also stores "ShowResizeImages" from the check box. askImageSettings
 * runs the dialog in its own loop. openImageSettings returns at once and reports later through a
 * callback. Both store only after OK, through storeChoice.
 */
#include "imagesettingsdialog.h"

#include "core/settingsstore.h"
#include "postpanelids.h"
#include "postpanelstrings.h"
#include "ui/controlid.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace PostPanelIds;
using S = PostPanelStrings;

namespace {

QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // The indent sets each note in under the radio it explains.
    label->setIndent(20);
    return label;
}

}

ImageSettingsDialog::ImageSettingsDialog(int current, bool fromMenu, QWidget* parent)
    : QDialog(parent)
    , m_optimize(ControlId::tag(new QRadioButton(S::text(S::OptimizeImages), this), ImageSettings::OptimizeRadio))
    , m_keep(ControlId::tag(new QRadioButton(S::text(S::KeepImages), this), ImageSettings::KeepRadio))
    , m_postcard(ControlId::tag(new QRadioButton(S::text(S::PostcardSize), this), ImageSettings::PostcardRadio))
    , m_dontShow(ControlId::tag(new QCheckBox(S::text(S::DontShowNextTime), this), ImageSettings::DontShowBox))
{
    ControlId::tag(this, Dialog::ImageSettings);
    setWindowTitle(S::text(S::ImageSettingsCaption));
    (current == Postcard ? m_postcard : current == Keep ? m_keep : m_optimize)->setChecked(true);
    // From the menu the check box is hidden, and storeChoice then leaves "ShowResizeImages" alone.
    m_dontShow->setVisible(!fromMenu);
    auto* ok = ControlId::tag(new QPushButton(S::text(S::Ok), this), OkButton);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_optimize);
    layout->addWidget(note(S::text(S::OptimizeImagesNote), this));
    layout->addWidget(m_keep);
    layout->addWidget(m_postcard);
    layout->addWidget(note(S::text(S::PostcardSizeNote), this));
    layout->addWidget(m_dontShow);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

int ImageSettingsDialog::choice() const
{
    if (m_keep->isChecked())
        return Keep;
    return m_postcard->isChecked() ? Postcard : Optimize;
}

bool ImageSettingsDialog::dontShowAgain() const { return m_dontShow->isChecked(); }

bool ImageSettingsDialog::askImageSettings(int& current, bool fromMenu, QWidget* parent)
{
    ImageSettingsDialog dialog(current, fromMenu, parent ? parent : QApplication::activeWindow());
    // The && means storeChoice runs, and writes the settings, only when the dialog is accepted.
    return dialog.exec() == QDialog::Accepted && dialog.storeChoice(current, fromMenu);
}

void ImageSettingsDialog::openImageSettings(
    int current, bool fromMenu, QWidget* parent, const std::function<void(bool changed, int choice)>& answered)
{
    auto* dialog = new ImageSettingsDialog(current, fromMenu, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The connection lives on `parent`. If `parent` is destroyed first, `answered` is never
    // called.
    connect(dialog, &QDialog::finished, parent, [dialog, current, fromMenu, answered](int result) {
        int choice = current;
        // `choice` starts as `current`, so a rejected dialog reports no change and the old choice.
        const bool changed = result == QDialog::Accepted && dialog->storeChoice(choice, fromMenu);
        answered(changed, choice);
    });
    dialog->open();
}

bool ImageSettingsDialog::storeChoice(int& current, bool fromMenu) const
{
    const int before = current;
    current = choice();
    // Written on every OK, even when the choice is the same as before.
    SettingsStore::writeSettingNumber(SettingsStore::rootKey(), QStringLiteral("ResizeImages"), quint32(current));
    if (!fromMenu)
        SettingsStore::writeSettingNumber(
            SettingsStore::rootKey(), QStringLiteral("ShowResizeImages"), dontShowAgain() ? 0 : 1);
    return current != before;
}
