#pragma once

// The browser's native-messaging frames: each message is a 32-bit length in the machine's byte order
// followed by that many bytes of UTF-8 JSON. Bytes are fed as they arrive, in any pieces; a message
// comes out once it is complete. A length above the limit cannot be skipped safely, so it ends the
// stream. One thread; nothing is shared.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class NativeMessageFramer {
public:
    // What the browser may send in one message, and what it accepts back.
    static constexpr qint64 maxIncomingBytes = 64 * 1024 * 1024;
    static constexpr qint64 maxOutgoingBytes = 1024 * 1024 - 1; // kept under the 1 MiB browsers accept
    static constexpr int lengthBytes = 4;

    struct Message {
        QJsonObject object; // valid when error is empty
        QString error; // why the frame is no message
    };

    void feed(const char* data, qsizetype size);
    void feed(const QByteArray& data) { feed(data.constData(), data.size()); }
    // The next complete message, or nothing while its bytes are still coming or the stream is broken.
    std::optional<Message> next();
    // A length above the limit arrived: nothing after it can be read.
    bool isBroken() const { return m_broken; }
    // Bytes of a message whose end has not arrived yet.
    bool hasPartialFrame() const { return m_buffer.size() > m_start; }
    QString brokenReason() const;

    // The frame for `object`; when its JSON would be too long for the browser, the frame of an error
    // answer saying so instead (carrying the same "id").
    static QByteArray frame(const QJsonObject& object);
    // An answer that reports `error` for the request with `id` (null when it had none).
    static QJsonObject errorAnswer(const QString& error, const QJsonValue& id = QJsonValue());

private:
    void compact();

    QByteArray m_buffer;
    qsizetype m_start = 0; // where the unread bytes begin
    bool m_broken = false;
    quint32 m_badLength = 0;
};
