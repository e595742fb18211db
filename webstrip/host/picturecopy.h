#pragma once

// Brings a picture's bytes into a file: from the bytes the browser already fetched, from a local
// file, or by downloading its address. Every way writes the whole picture or reports why not; a
// partly written file is removed. A picture larger than maxBytes is refused, and a download that
// stalls is given up, so a copy always ends. Any thread; one call per object at a time.
#include <QByteArray>
#include <QString>

class PictureCopy {
public:
    static constexpr qint64 maxBytes = 256 * 1024 * 1024;
    // A download that moves less than this many bytes in stallSeconds is given up.
    static constexpr long stallBytesPerSecond = 1;
    static constexpr long stallSeconds = 30;

    // The user-agent text downloads send: the product name and the service's home address.
    explicit PictureCopy(const QString& userAgent);

    bool fromBytes(const QByteArray& bytes, const QString& target);
    // Only a regular file is copied.
    bool fromLocalFile(const QString& source, const QString& target);
    // An HTTP or HTTPS address; an answer other than 2xx is a failed copy, not a picture.
    bool download(const QString& address, const QString& target);

    QString error() const { return m_error; }

private:
    bool fail(const QString& why, const QString& target);

    QString m_userAgent;
    QString m_error;
};
