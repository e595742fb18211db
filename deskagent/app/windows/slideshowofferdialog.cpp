/*
 * Builds a yes/no question with a picture beside it. "Yes" is the default button and accepts the
 * dialog; "No" or closing rejects it.
 */
#include "windows/slideshowofferdialog.h"

#include "ui/controlid.h"
#include "windows/progresswindow.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

SlideshowOfferDialog::SlideshowOfferDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Create Slideshow"));

    auto* picture = ControlId::tag(new QLabel, Picture);
    // The picture is taken from the progress window's compiled-in pictures.
    picture->setPixmap(ProgressWindow::picture(QStringLiteral("slideshow")));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* question = ControlId::tag(new QLabel(questionText()), Question);
    question->setWordWrap(true);

    // Both buttons come from the box's standard set and are only tagged below, not replaced.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No);
    QPushButton* yes = ControlId::tag(buttons->button(QDialogButtonBox::Yes), OkButton);
    ControlId::tag(buttons->button(QDialogButtonBox::No), CancelButton);
    yes->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(picture, 0, 0);
    layout->addWidget(question, 0, 1);
    layout->addWidget(buttons, 1, 0, 1, 2);
    // Only the text column stretches, so a wider dialog gives the room to the wrapped question and
    // leaves the picture at its own width.
    layout->setColumnStretch(1, 1);
    setMinimumWidth(360);
}

QString SlideshowOfferDialog::questionText()
{
    return QStringLiteral("Create a slideshow from the images you just uploaded?");
}
