#pragma once

// The capture tool's resource numbers and fixed measures. Constants only: nothing is owned, any
// thread may read them, nothing can fail. The numbers of user-visible texts are the keys of
// ScreentakeStrings.

namespace ScreentakeIds {

// The capture's right-click menu and its commands.
inline constexpr int contextMenu = 138;
namespace Menu {
    enum Command : int {
        GrabIt = 32771,
        CopyToClipboard = 32772,
        Exit = 32774,
    };
} // namespace Menu

// The cursors: while waiting for a selection, and over the finished capture.
namespace Cursor {
    enum Id : int {
        Waiting = 131,
        OverCapture = 133,
    };
} // namespace Cursor

// How long the left button is held on the capture before the press counts as the start of a drag
// rather than a click, in milliseconds.
inline constexpr int clickTimerMs = 200;
// The tooltip follows the pointer at this distance right and down, in pixels.
inline constexpr int tipOffset = 15;
// The tooltip is at most this wide, in pixels.
inline constexpr int tipMaxWidth = 250;
// While a selection is drawn, the old outline is repainted this many pixels beyond its rectangle.
inline constexpr int outlineMargin = 2;
// The picture shown while dragging a capture has at most this many pixels on its longer side.
inline constexpr int dragPictureMax = 300;
// What lies outside the selection is darkened by black of this opacity (of 255).
inline constexpr int dimmingAlpha = 110;
// The hint lies this far above the screen's bottom edge, with this much room around its text, in
// pixels.
inline constexpr int hintMargin = 24;
inline constexpr int hintPadding = 6;
// After a drop the program serves the capture until the target says it has read it, at most this
// many milliseconds.
inline constexpr int dropServeMs = 30000;

} // namespace ScreentakeIds
