/*
 * Buffers incoming bytes and cuts them into length-prefixed JSON messages, and builds outgoing
 * frames the same way. feed only appends; next reads the 4-byte length at m_start, returns nothing
 * until the whole body is buffered, then advances m_start and lets compact drop consumed bytes. A
 * length over maxIncomingBytes sets m_broken, after which feed and next do nothing. Each complete
 * frame yields one Message holding either the object or the reason it is none, so one bad frame
 * does not stop the stream.
 */
#include "nativemessageframer.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cstring>

namespace {

// Consumed bytes are dropped once they make up this much of the buffer, so a long stream of small
// messages neither copies each time nor keeps what was read.
constexpr qsizetype compactThreshold = 64 * 1024;

} // namespace

void NativeMessageFramer::feed(const char* data, qsizetype size)
{
    if (m_broken || size <= 0)
        return;
    m_buffer.append(data, size);
}

std::optional<NativeMessageFramer::Message> NativeMessageFramer::next()
{
    if (m_broken || m_buffer.size() - m_start < lengthBytes)
        return std::nullopt;
    quint32 length = 0;
    // memcpy reads the length in host byte order without an unaligned access.
    std::memcpy(&length, m_buffer.constData() + m_start, lengthBytes);
    if (length > maxIncomingBytes) {
        m_broken = true;
        m_badLength = length;
        m_buffer.clear();
        m_start = 0;
        return std::nullopt;
    }
    if (m_buffer.size() - m_start - lengthBytes < qsizetype(length)) {
        // While a body is still coming, consumed bytes are dropped and room is reserved for the
        // whole frame, so the rest appends without repeated growth; a 100000-byte message reserves
        // 100004 bytes.
        if (m_start > 0) {
            m_buffer.remove(0, m_start);
            m_start = 0;
        }
        m_buffer.reserve(lengthBytes + length);
        return std::nullopt;
    }
    const QByteArray json = m_buffer.mid(m_start + lengthBytes, length);
    m_start += lengthBytes + length;
    compact();

    Message message;
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parsed);
    if (parsed.error != QJsonParseError::NoError)
        message.error = QStringLiteral("The message is not valid JSON: %1.").arg(parsed.errorString());
    else if (!document.isObject())
        message.error = QStringLiteral("The message is not a JSON object.");
    else
        message.object = document.object();
    return message;
}

QString NativeMessageFramer::brokenReason() const
{
    return QStringLiteral("A message of %1 bytes is longer than the %2 bytes allowed.")
        .arg(m_badLength)
        .arg(maxIncomingBytes);
}

void NativeMessageFramer::compact()
{
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start >= compactThreshold) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
}

QByteArray NativeMessageFramer::frame(const QJsonObject& object)
{
    QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // A too-long answer is replaced by a short error answer with the same id, so the request still
    // gets a reply.
    if (json.size() > maxOutgoingBytes) {
        json = QJsonDocument(
            errorAnswer(QStringLiteral("The answer is too long for the browser."), object.value(QStringLiteral("id"))))
                   .toJson(QJsonDocument::Compact);
    }
    const quint32 length = quint32(json.size());
    QByteArray framed(lengthBytes, Qt::Uninitialized);
    std::memcpy(framed.data(), &length, lengthBytes);
    return framed + json;
}

QJsonObject NativeMessageFramer::errorAnswer(const QString& error, const QJsonValue& id)
{
    QJsonObject answer { { QStringLiteral("ok"), false }, { QStringLiteral("error"), error } };
    if (!id.isNull() && !id.isUndefined())
        answer.insert(QStringLiteral("id"), id);
    return answer;
}
