#pragma once

// The recorder's string table: user-visible texts keyed by their resource numbers. Constants only:
// any thread may read them; an unknown number gives an empty text.
#include <QString>

class VoiceStrings {
public:
    enum Id : int {
        StartRecording = 32768,
        StopRecording = 32769,
        Play = 32770,
        UploadRecording = 32771,
        Pause = 32772,
        Resume = 32773,
        Caption = 129,
        Welcome = 130,
        ClickStart = 131,
        ErrorCaption = 132,
        Mp3Failed = 133,
        NoServer = 134,
        NoSource = 135,
        AccessRefused = 136,
        DeviceFailed = 137,
        RecordingInterrupted = 138,
        SaveFailed = 139,
        RecordingNamePrefix = 140,
        NoDisplay = 141,
        StopPlaying = 142,
        DiscardQuestion = 143,
        HandOffFailed = 144,
        AgentUnreachable = 145,
    };

    static QString text(int id);
};
