// Feeds arbitrary bytes to the address book reader. Every contact it gives back must hold at least
// one address, and no address may be empty or still carry its "mailto:" prefix.
#include "core/vcardreader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const VCardReader::Contact& contact : VCardReader::read(bytes)) {
        if (contact.emails.isEmpty())
            std::abort();
        for (const QString& address : contact.emails) {
            if (address.isEmpty() || address.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
                std::abort();
        }
    }
    return 0;
}
