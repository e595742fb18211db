// Feeds arbitrary text to the folder, member and document record readers. What a record writes must
// read back and be written again the same: a stored record never drifts from one round to the next.
// (The first reading may differ from the writing: values that are no values, such as a negative
// size, are read as they are and not written.)
#include "core/documentrecord.h"
#include "core/folderlist.h"
#include "core/memberlist.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

template <typename Record> void readWriteRead(const QString& text)
{
    Record first;
    if (!first.fromText(text))
        return;
    const QString written = first.toText();
    Record second;
    if (!second.fromText(written) || second.toText() != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    readWriteRead<FolderList>(text);
    readWriteRead<MemberList>(text);
    readWriteRead<DocumentRecord>(text);
    return 0;
}
