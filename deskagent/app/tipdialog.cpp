/*
 * Builds the tip dialog as a grid: a picture, a bold heading, the wrapped plain text and the check
 * box, above an OK button. When the box is ticked and OK is pressed, the tip's key is recorded
 * under the tips settings. showTip checks that setting before building the dialog, so a tip that
 * is turned off makes no window.
 */
#include "tipdialog.h"

#include "linklabel.h"
#include "settingsstore.h"
#include "windowpictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>

namespace {

// Every widget gets its identifier as the controlId property. Only non-negative identifiers also
// give an object name: id 3 names the widget "control3", while the picture, with -1, stays
// unnamed.
template <typename T> T* withId(int id, T* widget)
{
    widget->setProperty("controlId", id);
    if (id >= 0)
        widget->setObjectName(QStringLiteral("control%1").arg(id));
    return widget;
}

}

TipDialog::TipDialog(const QString& title, const QString& text, const QString& tipKey, QWidget* parent)
    : QDialog(parent)
    , m_tipKey(tipKey)
{
    setWindowTitle(QStringLiteral("Tip"));

    auto* picture = withId(-1, new QLabel);
    picture->setPixmap(WindowPictures::picture(QStringLiteral("tip")));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* heading = withId(Title, new LinkLabel(title));
    heading->setClickable(false);
    heading->setColor(Qt::black);
    heading->setBold(true);
    auto* body = withId(Text, new QLabel(text));
    // Plain text, so the tip's text is never read as markup.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    m_dontShowAgain = withId(DontShowAgain, new QCheckBox(QStringLiteral("Don't show next time")));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    withId(OkButton, buttons->button(QDialogButtonBox::Ok));
    connect(buttons, &QDialogButtonBox::accepted, this, &TipDialog::accept);

    auto* layout = new QGridLayout(this);
    // The picture spans the heading and text rows in the first column. Column 1 stretches, so
    // extra width goes to the text.
    layout->addWidget(picture, 0, 0, 2, 1);
    layout->addWidget(heading, 0, 1);
    layout->addWidget(body, 1, 1);
    layout->addWidget(m_dontShowAgain, 2, 1);
    layout->addWidget(buttons, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    setMinimumWidth(340);
}

void TipDialog::showTip(const QString& title, const QString& text, const QString& tipKey, QWidget* parent)
{
    if (isTurnedOff(tipKey))
        return;
    TipDialog dialog(title, text, tipKey, parent ? parent : QApplication::activeWindow());
    dialog.exec();
}

bool TipDialog::isTurnedOff(const QString& tipKey)
{
    // Any nonzero number stored under the key turns the tip off. A missing value reads as 0, so a
    // new tip shows.
    return SettingsStore::readSettingNumber(SettingsStore::tipsKey(), tipKey, 0) != 0;
}

void TipDialog::accept()
{
    // The setting is written only on accept; closing the dialog any other way leaves the tip on.
    if (m_dontShowAgain->isChecked())
        SettingsStore::writeSettingNumber(SettingsStore::tipsKey(), m_tipKey, 1);
    QDialog::accept();
}
