#include "platform/core/ItemTree.h"

#include "platform/core/Array.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(ItemTree, ChildrenKeepInsertionOrderUnderEachParent)
{
    CItemTree tree;
    HTREEITEM a = tree.InsertItem("a", TVI_ROOT);
    HTREEITEM b = tree.InsertItem("b");
    HTREEITEM a1 = tree.InsertItem("a1", a);
    HTREEITEM b1 = tree.InsertItem("b1", b);
    HTREEITEM a2 = tree.InsertItem("a2", a);
    HTREEITEM a3 = tree.InsertItem("a3", a);

    EXPECT_EQ(tree.GetRootItem(), a);
    EXPECT_EQ(tree.GetNextSiblingItem(a), b);
    EXPECT_EQ(tree.GetNextSiblingItem(b), nullptr);
    EXPECT_EQ(tree.GetChildItem(a), a1);
    EXPECT_EQ(tree.GetNextSiblingItem(a1), a2);
    EXPECT_EQ(tree.GetNextSiblingItem(a2), a3);
    EXPECT_EQ(tree.GetNextSiblingItem(a3), nullptr);
    EXPECT_EQ(tree.GetChildItem(b), b1);
    EXPECT_EQ(tree.GetChildItem(a3), nullptr);
    EXPECT_EQ(tree.GetParentItem(a2), a);
    EXPECT_EQ(tree.GetParentItem(b1), b);
    EXPECT_EQ(tree.GetParentItem(a), nullptr);
    EXPECT_TRUE(tree.ItemHasChildren(a));
    EXPECT_FALSE(tree.ItemHasChildren(a1));
    EXPECT_EQ(tree.GetCount(), 6u);
}

TEST(ItemTree, TextIsCopiedAndHandlesStayValid)
{
    CItemTree tree;
    CString label;
    std::set<HTREEITEM> handles;
    HTREEITEM first = nullptr;
    for (int i = 0; i < 100000; ++i) {
        label.Format("item %d", i);
        HTREEITEM item = tree.InsertItem(label, first ? first : TVI_ROOT);
        if (!first)
            first = item;
        EXPECT_TRUE(handles.insert(item).second);
        EXPECT_NE(item, nullptr);
        EXPECT_NE(item, TVI_ROOT);
    }
    label = "changed";
    EXPECT_EQ(tree.GetItemText(first), "item 0");
    HTREEITEM item = tree.GetChildItem(first);
    for (int i = 1; i < 100000; ++i, item = tree.GetNextSiblingItem(item))
        ASSERT_EQ(tree.GetItemTextView(item), "item " + std::to_string(i));
    EXPECT_EQ(item, nullptr);
}

// Texts beyond a segment's size start a new segment; here segments hold 10 bytes, so texts
// land across many of them, some exactly filling one, one larger than a segment.
TEST(ItemTree, TextsAcrossSegments)
{
    CItemTree tree(10);
    const std::string texts[] = {"abcd", "efghij", "", "k", "0123456789ABCDEF", "lmnopqrstu", "v", "wx"};
    for (const std::string& text : texts)
        tree.InsertItem(text.c_str());
    UINT n = 1;
    for (const std::string& text : texts)
        EXPECT_EQ(tree.GetItemTextView(CItemTree::Handle(n++)), text);
}

TEST(ItemTree, EmptyTreeAndEmptyText)
{
    CItemTree tree;
    EXPECT_EQ(tree.GetRootItem(), nullptr);
    EXPECT_EQ(tree.GetCount(), 0u);
    HTREEITEM empty = tree.InsertItem("");
    HTREEITEM next = tree.InsertItem("x");
    EXPECT_EQ(tree.GetItemTextView(empty), "");
    EXPECT_EQ(tree.GetItemTextView(next), "x");
}

} // namespace

// Under a ceiling on what arrays may hold, the tree refuses an item whole and leaves room for
// one short last line; what it held stays as it was.
TEST(ItemTree, FullTreeRefusesAndKeepsRoomForALastItem)
{
    CItemTree tree;
    array_memory::SetLimit(array_memory::GetHeld() + (size_t{4} << 20));
    UINT inserted = 0;
    HTREEITEM parent = tree.InsertItem("top");
    while (tree.InsertItem("a child of twenty b", parent))
        ++inserted;
    const HTREEITEM last = tree.InsertLastItem("# out of memory", parent);
    array_memory::SetLimit(0);

    ASSERT_GT(inserted, 10000u);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(tree.GetCount(), inserted + 2);
    EXPECT_EQ(tree.GetItemTextView(last), "# out of memory");
    EXPECT_EQ(tree.GetItemTextView(CItemTree::Handle(inserted + 1)), "a child of twenty b");
    EXPECT_EQ(tree.GetParentItem(last), parent);
    EXPECT_EQ(tree.GetNextSiblingItem(last), nullptr);
    EXPECT_NE(tree.InsertItem("room again", parent), nullptr);
}

// Tips go to a few items in insertion order: each is found for its item, joined from its two
// parts, and no other item has one, at either side of a tip or past the last.
TEST(ItemTree, TipsAreFoundForTheirItemsOnly)
{
    CItemTree tree;
    HTREEITEM top = tree.InsertItem("top");
    std::vector<std::string> tips(1001);
    for (UINT n = 2; n <= 1000; ++n) {
        HTREEITEM item = tree.InsertItem("line " + std::to_string(n), top);
        if (n % 7 == 3) {
            const std::string place = "#" + std::to_string(n) + ": ";
            ASSERT_TRUE(tree.SetItemTip(item, place, "reason " + std::to_string(n)));
            tips[n] = place + "reason " + std::to_string(n);
        }
    }
    // A tip of one part, on the last item.
    ASSERT_TRUE(tree.SetItemTip(tree.InsertItem("last", top), "only its reason"));
    tips.push_back("only its reason");
    for (UINT n = 1; n <= tree.GetCount(); ++n)
        ASSERT_EQ(tree.GetItemTipView(CItemTree::Handle(n)), tips[n]) << "item " << n;
    EXPECT_EQ(tree.GetItemTipView(nullptr), "");
    EXPECT_EQ(tree.GetItemTipView(TVI_ROOT), "");
    EXPECT_EQ(tree.GetItemTipView(CItemTree::Handle(tree.GetCount() + 1)), "");
    // The texts are the items' own still.
    EXPECT_EQ(tree.GetItemTextView(CItemTree::Handle(3)), "line 3");
}

// A tip for an item at or before the last one given a tip, or for no item, is refused and
// leaves the tips as they were.
TEST(ItemTree, TipsOutOfOrderAreRefused)
{
    CItemTree tree;
    HTREEITEM a = tree.InsertItem("a");
    HTREEITEM b = tree.InsertItem("b");
    HTREEITEM c = tree.InsertItem("c");
    ASSERT_TRUE(tree.SetItemTip(b, "tip of b"));
    EXPECT_FALSE(tree.SetItemTip(b, "again"));
    EXPECT_FALSE(tree.SetItemTip(a, "before"));
    EXPECT_FALSE(tree.SetItemTip(TVI_ROOT, "root"));
    EXPECT_FALSE(tree.SetItemTip(nullptr, "none"));
    EXPECT_FALSE(tree.SetItemTip(CItemTree::Handle(4), "not yet inserted"));
    EXPECT_EQ(tree.GetItemTipView(a), "");
    EXPECT_EQ(tree.GetItemTipView(b), "tip of b");
    EXPECT_EQ(tree.GetItemTipView(c), "");
    EXPECT_TRUE(tree.SetItemTip(c, "tip of c"));
    EXPECT_EQ(tree.GetItemTipView(c), "tip of c");
}

// Under a ceiling on what arrays may hold, a tip that needs more is refused whole: its item
// shows none, the tips before it stay, and once there is room again the next one is kept.
TEST(ItemTree, TipRefusedUnderAMemoryCeiling)
{
    CItemTree tree;
    HTREEITEM first = tree.InsertItem("# slack");
    HTREEITEM second = tree.InsertItem("#out of band array");
    HTREEITEM third = tree.InsertItem("# slack");
    // With no tip yet the list has no room at all; then a tip far larger than any room kept.
    array_memory::SetLimit(array_memory::GetHeld());
    const BOOL firstKept = tree.SetItemTip(first, "#0: ", "no room for this");
    array_memory::SetLimit(0);
    ASSERT_TRUE(tree.SetItemTip(second, "#6: ", "kept"));
    array_memory::SetLimit(array_memory::GetHeld());
    const BOOL thirdKept = tree.SetItemTip(third, "#10: ", std::string(1 << 20, 'x'));
    array_memory::SetLimit(0);

    EXPECT_FALSE(firstKept);
    EXPECT_FALSE(thirdKept);
    EXPECT_EQ(tree.GetItemTipView(first), "");
    EXPECT_EQ(tree.GetItemTipView(second), "#6: kept");
    EXPECT_EQ(tree.GetItemTipView(third), "");
    EXPECT_EQ(tree.GetItemTextView(third), "# slack");
    HTREEITEM fourth = tree.InsertItem("# slack");
    ASSERT_TRUE(tree.SetItemTip(fourth, "#16: ", "room again"));
    EXPECT_EQ(tree.GetItemTipView(third), "");
    EXPECT_EQ(tree.GetItemTipView(fourth), "#16: room again");
}
