/*
 * Declares the numbered string identifiers and the lookup that turns them into texts.
 */
#pragma once

#include <QString>

// The agent's string table: user-visible texts keyed by their resource numbers.
class AgentStrings {
public:
    // The numbers are not contiguous: 111 and 124 to 128 have no identifier, and text() returns an
    // empty string for them.
    enum Id {
        NotSignedIn = 103,
        SignedIn = 104,
        Preparing = 105,
        StartingUpload = 106,
        Queuing = 107,
        Uploading = 108,
        CompletingFileUpload = 109,
        Of = 110,
        UploadCanceled = 112,
        UploadedWord = 113,
        UploadFailed = 114,
        ConnectionError = 115,
        NewVersionAvailable = 116,
        ConnectFailed = 117,
        SomeFilesFailed = 118,
        UploadCompleted = 119,
        ClientVersion = 120,
        ProductName = 121,
        UploadedSuccessfully = 122,
        AllFilesUploaded = 123,
        WrongEmailOrPassword = 129,
        NoteText = 130,
        MyNote = 131,
        UploadErrorRetry = 132,
        FilesTipText = 133,
        FilesTipTitle = 134,
        PhotosTipTitle = 135,
        PhotosTipText = 136,
        VideosTipText = 137,
        VideosTipTitle = 138,
        CopyrightTitle = 139,
        CopyrightText = 140,
    };

    // Takes a plain int, so any number can be passed, but only those listed in the enum find a
    // text.
    static QString text(int id);
};
