#pragma once

// The tip over a finished capture: the title "Vistrel Capture" above what a click and a right-click
// do. Owned by the capture window as its child; GUI thread; nothing can fail.
#include <QLabel>

class CaptureTip : public QLabel {
    Q_OBJECT

public:
    explicit CaptureTip(QWidget* owner);
    // Shows the tip with its corner at `globalPoint`, or moves it there.
    void showAt(QPoint globalPoint);
};
