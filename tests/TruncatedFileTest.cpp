// Another program cuts the file short, or adds to it, while the reader walks it. The walk sees
// the file as the stream reads it: where the file now ends it adds "# slack" or an out-of-bound
// line, nothing faults, and a last top-level line says that the file changed while it was read. The tree below changes the file itself when a given item arrives,
// so the moment is the same on every run.
#include "reader/ChunkReader.h"
#include "reader/ChunkRecord.h"

#include "tests/support/ChunkWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>
#include <utility>

using namespace fixture;

namespace {

class ChangingTree : public CItemTree {
public:
    ChangingTree(UINT atItem, std::function<void()> change) : m_atItem(atItem), m_change(std::move(change)) {}

protected:
    void OnInsertItem(HTREEITEM item) override
    {
        if (Index(item) == m_atItem)
            m_change();
    }

private:
    UINT m_atItem;
    std::function<void()> m_change;
};

const Bytes g_leaf = Chunk(0x0010);  // COLOR_FLOAT, 6 bytes, no body
constexpr const char* LEAF_TEXT = "[10]:0 - COLOR_FLOAT";

// A root holding count empty leaves, its length field claiming claimed bytes of children.
Bytes Leaves(int count, LONG claimed)
{
    Bytes bytes = Header(0x4D4D, 6 + claimed);
    for (int i = 0; i < count; ++i)
        bytes += g_leaf;
    return bytes;
}

LONGLONG LeafOffset(int n) { return 6 + 6 * LONGLONG{n}; }

void Cut(const std::string& path, LONGLONG size)
{
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

void Append(const std::string& path, const Bytes& bytes)
{
    FILE* out = std::fopen(path.c_str(), "ab");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    ASSERT_EQ(std::fclose(out), 0);
}

// Enough leaves that the file is many of the stream's windows long.
constexpr int LEAVES = 200000;

struct ChangeCase {
    const char* name;
    Bytes file;
    UINT atItem;                   // the change is made when this item (1: the root) arrives
    LONGLONG cutTo;                // the size the file is cut to, or -1
    Bytes appended;                // bytes added to the end instead
    int leavesShown;               // leaf items the walk gives
    std::vector<const char*> tail; // the lines after the leaves, under the root
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

const Bytes g_version = Chunk(0x0002, I32(3));

const ChangeCase g_changeCases[] = {
    {"CutBetweenTwoHeaders", Leaves(LEAVES, 6 * LEAVES), 10, LeafOffset(LEAVES / 2) + 3, {}, LEAVES / 2, {"# slack"}},
    // The cut value is out of bound, and that one line says where the file now ends.
    {"CutInsideAVersionValue", Leaves(LEAVES, 6 * LEAVES + 10) + g_version, 10, LeafOffset(LEAVES) + 8, {}, LEAVES,
     {"#[2]: out of bound!"}},
    {"GrownByWhatTheRootClaims", Leaves(LEAVES / 2, 6 * LEAVES), 10, -1, Leaves(LEAVES / 2, 0).substr(6), LEAVES, {}},
};

class ChangedDuringTheWalk : public testing::TestWithParam<ChangeCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, ChangedDuringTheWalk, testing::ValuesIn(g_changeCases),
                         [](const auto& c) { return c.param.name; });

TEST_P(ChangedDuringTheWalk, EndsWhereTheFileNowEnds)
{
    const ChangeCase& c = GetParam();
    TempFile file(c.file);
    const std::string path = file.Path();
    ChangingTree tree(c.atItem, [&] {
        if (c.cutTo >= 0)
            Cut(path, c.cutTo);
        else
            Append(path, c.appended);
    });
    ChunkRecordArray records;
    CChunkReader().Load(path.c_str(), tree, records);

    // The root, the leaves, the lines after them, and the line that says the file changed.
    ASSERT_EQ(tree.GetCount(), static_cast<UINT>(1 + c.leavesShown + c.tail.size() + 1));
    const HTREEITEM changed = CItemTree::Handle(tree.GetCount());
    EXPECT_EQ(tree.GetItemTextView(changed), "# file changed");
    EXPECT_EQ(tree.GetParentItem(changed), nullptr);
    ASSERT_EQ(records.GetSize(), 1 + c.leavesShown);
    for (size_t i = 0; i < c.tail.size(); ++i) {
        const HTREEITEM line = CItemTree::Handle(static_cast<UINT>(2 + c.leavesShown + i));
        EXPECT_EQ(tree.GetItemTextView(line), c.tail[i]);
        EXPECT_EQ(tree.GetParentItem(line), tree.GetRootItem());
    }
    EXPECT_EQ(records[records.GetSize() - 1].offset, LeafOffset(c.leavesShown - 1));
    EXPECT_EQ(tree.GetItemTextView(records[records.GetSize() - 1].item), LEAF_TEXT);
}

// Cut behind the walk: the leaves already in the stream's window may still come, the rest of
// the file as it was opened does not, and the walk ends with "# slack" and the changed file.
TEST(TruncatedFile, CutBehindTheWalkEndsAtItsNextRead)
{
    TempFile file(Leaves(LEAVES, 6 * LEAVES));
    const std::string path = file.Path();
    ChangingTree tree(LEAVES / 2, [&] { Cut(path, 0); });
    ChunkRecordArray records;
    CChunkReader().Load(path.c_str(), tree, records);

    const HTREEITEM last = CItemTree::Handle(tree.GetCount() - 1);
    EXPECT_EQ(tree.GetItemTextView(last), "# slack");
    EXPECT_EQ(tree.GetParentItem(last), tree.GetRootItem());
    EXPECT_EQ(tree.GetItemTextView(CItemTree::Handle(tree.GetCount())), "# file changed");
    EXPECT_GE(records.GetSize(), LEAVES / 2);
    EXPECT_LT(records.GetSize(), 1 + LEAVES);
    EXPECT_EQ(tree.GetCount(), static_cast<UINT>(records.GetSize() + 2));
}

// Saved over in place while read, with bytes of the same size: every chunk fits, so only the
// file's change time and modification time tell, and the walk says so.
TEST(TruncatedFile, RewrittenInPlaceSaysTheFileChanged)
{
    const Bytes bytes = Leaves(LEAVES, 6 * LEAVES);
    TempFile file(bytes);
    const std::string path = file.Path();
    ChangingTree tree(LEAVES / 2, [&] {
        // Modification times can be coarse: make the new one plainly later.
        usleep(20000);
        WriteFile(path, bytes);
    });
    ChunkRecordArray records;
    CChunkReader().Load(path.c_str(), tree, records);
    ASSERT_EQ(records.GetSize(), 1 + LEAVES);
    const HTREEITEM last = CItemTree::Handle(tree.GetCount());
    EXPECT_EQ(tree.GetItemTextView(last), "# file changed");
    EXPECT_EQ(tree.GetParentItem(last), nullptr);

    // Left alone, the same file has no such line.
    CItemTree still;
    ChunkRecordArray stillRecords;
    CChunkReader().Load(path.c_str(), still, stillRecords);
    EXPECT_EQ(still.GetCount(), static_cast<UINT>(1 + LEAVES));
}

} // namespace
