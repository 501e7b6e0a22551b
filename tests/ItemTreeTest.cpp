#include "platform/core/ItemTree.h"

#include "platform/core/Array.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(ItemTree, ChildrenKeepInsertionOrderUnderEachParent)
{
    CItemTree tree;
    HTREEITEM a = tree.InsertItem("a", TVI_ROOT, TVI_LAST);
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
        EXPECT_NE(item, TVI_LAST);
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
