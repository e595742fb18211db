// Feeds arbitrary bytes to the check of an upload's destination name, as the header brings them.
// A name the check lets through must be one the upload area can use as a relative path.
#include "store/uploadarea.h"

#include <QDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString name;
    if (!UploadArea::destinationProblem(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &name)
             .isEmpty())
        return 0;
    // The area puts the name below the upload's folder: it must stay there.
    const QString folder = QStringLiteral("/area/upload/");
    if (name.isEmpty() || !QDir::cleanPath(folder + name).startsWith(folder))
        std::abort();
    return 0;
}
