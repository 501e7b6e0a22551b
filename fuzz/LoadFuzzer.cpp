// Arbitrary bytes through the whole load into an item tree, then every item and record read
// back. Beyond crashes, it stops on a tree that breaks the reader's promises: records in the
// order of their items, one per chunk item, and labels free of NUL bytes.
#include "fuzz/ScratchFile.h"
#include "platform/core/ItemTree.h"
#include "reader/ChunkReader.h"
#include "reader/ChunkRecord.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = WriteScratchFile(data, size);

    CItemTree tree;
    ChunkRecordArray records;
    CChunkReader().Load(path.c_str(), tree, records);

    Check(tree.GetCount() >= 1);
    Check(static_cast<UINT>(records.GetSize()) <= tree.GetCount());
    UINT previous = 0;
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
        const UINT n = CItemTree::Index(records[i].item);
        Check(n > previous && n <= tree.GetCount());
        Check(records[i].offset >= 0 && records[i].offset + 6 <= static_cast<LONGLONG>(size));  // a whole header was read
        previous = n;
    }
    for (UINT n = 1; n <= tree.GetCount(); ++n) {
        std::string_view text = tree.GetItemTextView(CItemTree::Handle(n));
        Check(!text.empty() && text.find('\0') == std::string_view::npos);
    }
    return 0;
}
