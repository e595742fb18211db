#pragma once

#include "vistrel_platform_export.h"

#include <QByteArray>
#include <QString>

// The user's keyring, holding small binary secrets by name. Every call answers within its time-out:
// a keyring that is missing, locked or slow is reported, never waited for.
class VISTREL_PLATFORM_EXPORT SecretKeyring {
public:
    enum class Status {
        Ok, // done; after a removal the secret is absent, whether or not it was there
        NotFound, // the keyring answered and holds no secret of that name
        Unavailable, // no keyring, access refused or another failure
        TimedOut, // no answer in time; the call may still complete later
    };

    virtual ~SecretKeyring();

    // The secret is set only with Status::Ok.
    virtual Status read(const QString& name, QByteArray& secret) = 0;
    virtual Status write(const QString& name, const QByteArray& secret) = 0;
    virtual Status remove(const QString& name) = 0;
};
