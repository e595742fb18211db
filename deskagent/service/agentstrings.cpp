/*
 * Maps the agent's string resource numbers to their English texts through one lookup table. Some
 * texts carry %1 and %2 placeholders that callers fill with QString::arg.
 */
#include "service/agentstrings.h"

#include <QHash>

// Example: text(SomeFilesFailed).arg(3).arg(1) reads "3 file(s) were uploaded successfully. 1
// failed", and AllFilesUploaded takes one count the same way.
QString AgentStrings::text(int id)
{
    // The table is built on the first call only; C++ initialises a function-local static once,
    // even when several threads make that first call together.
    static const QHash<int, QString> table {
        { Preparing, QStringLiteral("Preparing") },
        { StartingUpload, QStringLiteral("Starting Upload") },
        { Queuing, QStringLiteral("Queing") },
        { Uploading, QStringLiteral("Uploading") },
        { CompletingFileUpload, QStringLiteral("Completing File Upload") },
        { Of, QStringLiteral("of") },
        { UploadCanceled, QStringLiteral("Upload Canceled") },
        { UploadedWord, QStringLiteral("Uploaded") },
        { UploadFailed, QStringLiteral("Upload Failed") },
        { SomeFilesFailed, QStringLiteral("%1 file(s) were uploaded successfully. %2 failed") },
        { UploadCompleted, QStringLiteral("Upload Completed") },
        { UploadedSuccessfully, QStringLiteral("Uploaded Successfully") },
        { AllFilesUploaded, QStringLiteral("All %1 files were uploaded successfully") },
        { UploadErrorRetry,
            QStringLiteral("Vistrel is experiencing some problems in uploading this file. Please check your Internet "
                           "connection.\n\nWould you like to retry?") },
        { ConnectFailed,
            QStringLiteral("Failed to connect to the Vistrel web service. Please check that you are connected to the "
                           "Internet and try again.") },
        { ClientVersion, QStringLiteral("1.108") },
        { NotSignedIn, QStringLiteral("Not Signed In") },
        { SignedIn, QStringLiteral("Signed In") },
        { ConnectionError, QStringLiteral("Connection Error") },
        { NewVersionAvailable, QStringLiteral("New version available for download") },
        { ProductName, QStringLiteral("Vistrel") },
        { WrongEmailOrPassword, QStringLiteral("Wrong e-mail address or password. Please try again.") },
        { NoteText, QStringLiteral("Write your note here...") },
        { MyNote, QStringLiteral("My Note") },
        { FilesTipText,
            QStringLiteral(
                "You can upload multiple files to your Vistrel account by selecting more than one file in the "
                "next screen.") },
        { FilesTipTitle, QStringLiteral("Uploading Files") },
        { PhotosTipTitle, QStringLiteral("Uploading Photos") },
        { PhotosTipText,
            QStringLiteral(
                "You can upload multiple images or photos to your Vistrel account by selecting more than one "
                "photo in the next screen.") },
        { VideosTipText,
            QStringLiteral("You can upload multiple videos to your Vistrel account by selecting more than one video in "
                           "the next screen.") },
        { VideosTipTitle, QStringLiteral("Uploading Videos") },
        { CopyrightTitle, QStringLiteral("Copyright Notice") },
        { CopyrightText,
            QStringLiteral(
                "Music is often copyrighted material. Please make sure you are not infringing copyright laws "
                "by uploading this file to Vistrel.") },
    };
    // QHash::value gives an empty QString for a number that has no entry, so an unknown number
    // yields no text rather than a failure.
    return table.value(id);
}
