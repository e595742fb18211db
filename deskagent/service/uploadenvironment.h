#pragma once

#include "service/connectionsettings.h"
#include "service/serviceclient.h"
#include "service/uploadtransport.h"

class SessionState;

// Where a job's calls and chunks go, and with which token.
struct UploadEnvironment {
    ConnectionSettings connection;
    UploadTransport::Target target;
    ServiceClient::TokenSource currentToken;
    UploadRetryPolicy retry;
    // The agent's cache: copies of uploaded items there (prepared pictures, side files, pieces) are
    // removed once uploaded, and all of a cancelled job's. Empty: nothing is removed.
    QString cacheFolder = {};

    // The agent's settings and the session's token.
    static UploadEnvironment forAgent(const SessionState& session);
};
