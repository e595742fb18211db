/*
 * Builds the Yes/No question offered after a picture upload. The progress window's slideshow
 * picture sits beside the word-wrapped question, Yes is the default button, and Yes or No ends the
 * dialog as accepted or rejected.
 */
#include "slideshowofferdialog.h"

#include "progresswindow.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

template <typename T> T* withId(int id, T* widget)
{
    widget->setProperty("controlId", id);
    // For example, Question gets the object name control1000 and the property 1000.
    widget->setObjectName(QStringLiteral("control%1").arg(id));
    return widget;
}

}

SlideshowOfferDialog::SlideshowOfferDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Create Slideshow"));

    auto* picture = withId(Picture, new QLabel);
    picture->setPixmap(ProgressWindow::picture(QStringLiteral("slideshow")));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* question = withId(Question, new QLabel(questionText()));
    question->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No);
    QPushButton* yes = withId(YesButton, buttons->button(QDialogButtonBox::Yes));
    withId(NoButton, buttons->button(QDialogButtonBox::No));
    yes->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(picture, 0, 0);
    layout->addWidget(question, 0, 1);
    // The buttons span both columns below, and column 1 takes the spare width so the question
    // wraps there.
    layout->addWidget(buttons, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    setMinimumWidth(360);
}

QString SlideshowOfferDialog::questionText()
{
    return QStringLiteral("Create a slideshow from the images you just uploaded?");
}
