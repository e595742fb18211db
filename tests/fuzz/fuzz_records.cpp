// Feeds arbitrary text to the folder, member and document record readers. A list that reads must
// read back the same after it is written again: what the agent stores is what it was given.
#include "documentrecord.h"
#include "folderlist.h"
#include "memberlist.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

template <typename Record> void readWriteRead(const QString& text)
{
    Record first;
    if (!first.fromText(text))
        return;
    Record second;
    if (!second.fromText(first.toText()) || !(second == first))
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
