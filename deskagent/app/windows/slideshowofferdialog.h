#pragma once

#include "agentids.h"

#include <QDialog>

// Asked after a job of pictures reached a folder that has a web address: whether to turn the
// pictures into a slideshow. Accepted means "Yes".
class SlideshowOfferDialog : public QDialog {
    Q_OBJECT

public:
    // "Yes" is the OkButton, "No" the CancelButton.
    using enum AgentIds::Button;
    using enum AgentIds::Slideshow::Control;

    explicit SlideshowOfferDialog(QWidget* parent = nullptr);

    static QString questionText();
};
