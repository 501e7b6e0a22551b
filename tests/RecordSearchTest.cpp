#include "reader/ChunkRecord.h"
#include "reader/RecordSearch.h"

#include "tests/support/ChunkWriter.h"

#include <gtest/gtest.h>

using namespace fixture;

namespace {

// For every item of a loaded file, the search gives what a front-to-back scan gives: the
// chunk's record, or none for detail and diagnostic lines.
TEST(RecordSearch, AgreesWithAScanFromTheFront)
{
    Bytes mesh = Chunk(0x4100, Chunk(0x4110, Array(1, 12)) + Chunk(0x4120, U16(9)) + Header(0x4160, 99));
    TempFile file(Chunk(0x4D4D, Chunk(0x0002, I32(3)) + Chunk(0x3D3D, Chunk(0x4000, Name("Box") + mesh))) +
                  "cut");
    CItemTree tree;
    ChunkRecordArray records;
    CChunkReader().Load(file.Path().c_str(), tree, records);
    ASSERT_GT(tree.GetCount(), static_cast<UINT>(records.GetSize()));

    int found = 0;
    for (UINT n = 0; n <= tree.GetCount() + 1; ++n) {
        HTREEITEM item = n == 0 ? nullptr : CItemTree::Handle(n);
        const ChunkRecord* scanned = nullptr;
        for (INT_PTR i = 0; i < records.GetSize() && !scanned; ++i)
            if (records[i].item == item)
                scanned = &records[i];
        EXPECT_EQ(FindRecord(records, item), scanned) << n;
        found += scanned != nullptr;
    }
    EXPECT_EQ(found, records.GetSize());
    EXPECT_EQ(FindRecord(records, TVI_ROOT), nullptr);
    ChunkRecordArray none;
    EXPECT_EQ(FindRecord(none, CItemTree::Handle(1)), nullptr);
}

} // namespace
