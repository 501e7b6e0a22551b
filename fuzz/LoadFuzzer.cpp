// Arbitrary bytes through the whole load into an item tree, then every item and record read
// back. Beyond crashes, it stops on a tree that breaks the reader's promises: records in the
// order of their items, one per chunk item, and labels free of NUL bytes.
#include "platform/core/ItemTree.h"
#include "reader/ChunkReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

const std::string& ScratchPath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/kivrel-fuzz-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd < 0)
            std::abort();
        close(fd);
        return std::string(pattern);
    }();
    return path;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = ScratchPath();
    FILE* file = std::fopen(path.c_str(), "wb");
    Check(file && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0);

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
