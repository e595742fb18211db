#pragma once

#include <QDialog>

// Asked after a job of pictures reached a folder that has a web address: whether to turn the
// pictures into a slideshow. Accepted means "Yes".
class SlideshowOfferDialog : public QDialog {
    Q_OBJECT

public:
    enum Control {
        YesButton = 1,
        NoButton = 2,
        Question = 1000,
        Picture = 1001,
    };

    explicit SlideshowOfferDialog(QWidget* parent = nullptr);

    static QString questionText();
};
