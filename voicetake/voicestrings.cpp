/*
 * Maps each resource number of VoiceStrings to its user-visible English text through one hash
 * table, so the command numbers of VoiceIds find their button labels here too.
 */
#include "voicestrings.h"

#include <QHash>

QString VoiceStrings::text(int id)
{
    // As a function-local static, the table is built once, on the first call, and C++ makes that
    // initialization thread-safe; later calls only read it. The texts holding %1 expect a reason
    // filled in with QString::arg. The keys need not follow numeric order, since lookup is by
    // hash.
    static const QHash<int, QString> table {
        { StartRecording, QStringLiteral("Start Recording") },
        { StopRecording, QStringLiteral("Stop Recording") },
        { Play, QStringLiteral("Play") },
        { UploadRecording, QStringLiteral("Upload Recording") },
        { Pause, QStringLiteral("Pause") },
        { Resume, QStringLiteral("Resume") },
        { Caption, QStringLiteral("Vistrel Recorder") },
        { Welcome, QStringLiteral("Welcome to the Vistrel Recorder") },
        { ClickStart, QStringLiteral("Click 'Start Recording' to upload your voice recording to Vistrel!") },
        { ErrorCaption, QStringLiteral("Vistrel Recorder Error") },
        { Mp3Failed, QStringLiteral("Failed to create MP3 file") },
        { NoServer,
            QStringLiteral("No sound server is running, so there is nothing to record from. Start PulseAudio "
                           "(or PipeWire's Pulse server) and try again. (%1)") },
        { NoSource,
            QStringLiteral("The sound server has no recording device. Connect a microphone or choose an input "
                           "device in the sound settings, then try again. (%1)") },
        { AccessRefused, QStringLiteral("The sound server refused access to the recording device. (%1)") },
        { DeviceFailed, QStringLiteral("The recording device could not be opened: %1") },
        { RecordingInterrupted,
            QStringLiteral("The recording stopped: %1. What was recorded until then is kept; you can play "
                           "and upload it.") },
        { SaveFailed, QStringLiteral("The recording could not be saved: %1. It is still here; try again.") },
        { RecordingNamePrefix, QStringLiteral("Recording ") },
        { StopPlaying, QStringLiteral("Stop") },
        { DiscardQuestion, QStringLiteral("This recording has not been uploaded. Close the recorder and discard it?") },
        { HandOffFailed,
            QStringLiteral("The recording could not be handed to Vistrel: %1. It is still here; try Upload "
                           "Recording again.") },
        { AgentUnreachable, QStringLiteral("the Vistrel agent cannot be reached") },
        { NoDisplay,
            QStringLiteral("voicetake: there is no display to show the recorder on; run it in a desktop session.") },
    };
    // value() returns a default-constructed, empty QString for any number absent from the table,
    // for instance 0 or 200, so an unknown number yields an empty text and never fails.
    return table.value(id);
}
