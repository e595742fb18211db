/*
 * Asks whether Word documents are uploaded as HTML or as they are, and whether to ask again. The
 * constructor checks one radio button from the caller's number, choice() reads it back, and
 * storeChoice writes it and the check box to the user's settings. askWordSettings runs the dialog
 * in its own loop and returns at once, while openWordSettings opens it modal to its parent's
 * window and reports through a callback when it closes. Both write settings only when the user
 * presses OK.
 */
#include "wordsettingsdialog.h"

#include "core/settingsstore.h"
#include "postpanelids.h"
#include "postpanelstrings.h"
#include "ui/controlid.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRadioButton>

using namespace PostPanelIds;
using S = PostPanelStrings;

namespace {

// The two values the caller and the "ConvertDocument" setting use; the constructor treats any
// number other than convertToHtml as keepAsItIs.
constexpr int convertToHtml = 1;
constexpr int keepAsItIs = 0;
constexpr int largeIcon = 32;

// The large icon of the ".doc" file type, from the desktop's icon theme.
QPixmap wordIcon()
{
    // Matching only by extension on a made-up name needs no file on disk; the generic icon name is
    // the fallback when the theme has no icon for the specific type.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("a.doc"), QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName())).pixmap(largeIcon);
}

}

WordSettingsDialog::WordSettingsDialog(int current, QWidget* parent)
    : QDialog(parent)
    , m_convert(ControlId::tag(new QRadioButton(S::text(S::ConvertWord), this), WordSettings::ConvertRadio))
    , m_keep(ControlId::tag(new QRadioButton(S::text(S::KeepWord), this), WordSettings::KeepRadio))
    , m_dontShow(ControlId::tag(new QCheckBox(S::text(S::DontShowNextTime), this), WordSettings::DontShowBox))
{
    // The two radio buttons share this parent, so they are exclusive: checking one here unchecks
    // the other.
    ControlId::tag(this, Dialog::WordSettings);
    setWindowTitle(S::text(S::WordSettingsCaption));
    (current == convertToHtml ? m_convert : m_keep)->setChecked(true);
    auto* icon = ControlId::tag(new QLabel(this), WordSettings::WordIcon);
    icon->setPixmap(wordIcon());
    auto* note = new QLabel(S::text(S::ConvertWordNote), this);
    note->setWordWrap(true);
    note->setIndent(20);
    auto* ok = ControlId::tag(new QPushButton(S::text(S::Ok), this), OkButton);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    // The icon spans rows 0 to 2 beside both radio buttons and the note between them.
    layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(m_convert, 0, 1);
    layout->addWidget(note, 1, 1);
    layout->addWidget(m_keep, 2, 1);
    layout->addWidget(m_dontShow, 3, 1);
    layout->addWidget(ok, 4, 1, Qt::AlignRight);
}

int WordSettingsDialog::choice() const
{
    // Falls back to keepAsItIs if neither button is checked.
    if (m_keep->isChecked())
        return keepAsItIs;
    return m_convert->isChecked() ? convertToHtml : keepAsItIs;
}

bool WordSettingsDialog::dontShowAgain() const { return m_dontShow->isChecked(); }

bool WordSettingsDialog::askWordSettings(int& current, QWidget* parent)
{
    WordSettingsDialog dialog(current, parent ? parent : QApplication::activeWindow());
    // The short-circuit writes settings only on OK. For example, with current 1, picking "keep"
    // and pressing OK sets current to 0 and returns true.
    return dialog.exec() == QDialog::Accepted && dialog.storeChoice(current);
}

void WordSettingsDialog::openWordSettings(
    int current, QWidget* parent, const std::function<void(bool changed, int choice)>& answered)
{
    auto* dialog = new WordSettingsDialog(current, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, parent, [dialog, current, answered](int result) {
        // Starts at `current`, so a cancelled dialog reports the old choice with changed false.
        int choice = current;
        const bool changed = result == QDialog::Accepted && dialog->storeChoice(choice);
        answered(changed, choice);
    });
    dialog->open();
}

bool WordSettingsDialog::storeChoice(int& current) const
{
    const int before = current;
    current = choice();
    // Both settings are written on every OK, even when the choice did not change;
    // "ShowConvertSettings" is 0 when "Don't show next time" is checked, else 1.
    SettingsStore::writeSettingNumber(SettingsStore::rootKey(), QStringLiteral("ConvertDocument"), quint32(current));
    SettingsStore::writeSettingNumber(
        SettingsStore::rootKey(), QStringLiteral("ShowConvertSettings"), dontShowAgain() ? 0 : 1);
    return current != before;
}
