#pragma once

// A rectangle cut out with rounded corners; outlined and hit-tested as the plain rectangle. Used on the GUI thread;
// owns nothing beyond its region; nothing can fail.
#include "shapes/captureshape.h"

class RoundedRectangleShape : public CaptureShape {
public:
    // The corner ellipse is at most this wide and high, else a tenth of the width.
    static constexpr int maxCornerSize = 30;
    static int cornerSize(int width);

    bool prepareRegion() override;
};
