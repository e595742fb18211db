#pragma once

// The recorder's resource numbers: its dialog, the dialog's controls, the button bar's commands,
// its pictures and the pixel measures of the bar's placement. Constants only: nothing is owned, any
// thread may read them, nothing can fail. The numbers of user-visible texts are the keys of
// VoiceStrings; a command's label has the command's number.

namespace VoiceIds {

inline constexpr int recorderDialog = 102;

// The close box and Escape.
inline constexpr int closeCommand = 2;

// The dialog's controls.
enum Control : int {
    ButtonBar = 208,
    PictureFrame = 209,
    RecordingPicture = 210,
    ReadyPicture = 211,
    ElapsedTime = 212,
    LevelMeter = 213,
};

// The button bar's commands, in the bar's order.
enum Command : int {
    StartRecording = 32768,
    PauseResume = 32772,
    StopRecording = 32769,
    Play = 32770,
    UploadRecording = 32771,
};

// Pictures compiled into the program.
enum Picture : int {
    WindowIcon = 201,
    ButtonImages = 204,
    ReadyBitmap = 209,
    RecordingBitmap = 210,
};

// The button bar lies this far below the framed area, this high.
inline constexpr int buttonBarGap = 4;
inline constexpr int buttonBarHeight = 24;
// The pictures of the bar's buttons are squares of this side.
inline constexpr int buttonImageSize = 16;
// While recording or playing, the elapsed time, the level meter and the buttons are brought up to
// date this often, in milliseconds.
inline constexpr int meterIntervalMs = 100;

} // namespace VoiceIds
