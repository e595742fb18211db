// Feeds arbitrary bytes to the check of an upload's destination name, as the header brings them.
#include "uploadarea.h"

#include <QStringDecoder>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString name = utf8.decode(QByteArrayView(data, qsizetype(size)));
    (void)UploadArea::destinationProblem(name);
    return 0;
}
