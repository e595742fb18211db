// Feeds arbitrary bytes to the host's end of the browser's pipe, in pieces whose size the first byte
// picks. Whatever arrives, every message that comes out is an object or carries an error, every
// answer frame stays under the browser's limit with a length that matches, and the picture and
// document names made from the message's texts always name one file inside one folder.
#include "grabnaming.h"
#include "nativemessageframer.h"

#include <QJsonValue>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void checkNames(const QJsonObject& object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString text = it.value().toString();
        const QString picture = GrabNaming::pictureName(text, { QStringLiteral("jpg") });
        if (picture.isEmpty() || picture == QLatin1String(".") || picture == QLatin1String("..")
            || picture.contains(QLatin1Char('/')) || picture.contains(QChar(0)) || picture.toUtf8().size() > 255)
            std::abort();
        const QString name = GrabNaming::selectionName(text, it.key());
        if (name.size() > GrabNaming::maxNameLength || name.contains(QChar(0)))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = qsizetype(data[0]) + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    NativeMessageFramer framer;
    for (qsizetype at = 0; at < length; at += piece) {
        framer.feed(bytes + at, qMin(piece, length - at));
        while (const auto message = framer.next()) {
            if (!message->error.isEmpty() && !message->object.isEmpty())
                std::abort();
            checkNames(message->object);
            const QByteArray frame = NativeMessageFramer::frame(message->object);
            quint32 framed = 0;
            std::memcpy(&framed, frame.constData(), sizeof framed);
            if (framed > NativeMessageFramer::maxOutgoingBytes
                || qsizetype(framed) != frame.size() - NativeMessageFramer::lengthBytes)
                std::abort();
        }
    }
    return 0;
}
