/*
 * Turns a tree of items into indented text by walking it with a stack of its own, so a deep tree
 * does not use up the call stack. Records are first indexed by item, since the walk meets items in
 * tree order, not in the array's. LoadAndRender feeds it from bytes by way of a temporary file.
 */
#include "tests/support/TreeText.h"

#include "tests/support/ChunkWriter.h"

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fixture {

std::string RenderTree(const CItemTree& tree, const ChunkRecordArray& records)
{
    // The map points into records, which must stay unchanged while it is used. A second record for
    // an item throws, as emplace would otherwise drop it unseen.
    std::map<HTREEITEM, const ChunkRecord*> byItem;
    for (INT_PTR i = 0; i < records.GetSize(); ++i)
        if (!byItem.emplace(records[i].item, &records[i]).second)
            throw std::logic_error("two records for one item");

    std::string out;
    // Depth first, children in order: a stack that each item's children join in reverse.
    std::vector<std::pair<HTREEITEM, int>> stack;
    std::vector<std::pair<HTREEITEM, int>> level;
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
        level.emplace_back(item, 0);
    // If A has children a1 and a2 and a sibling B, the stack starts as B, A; popping A adds a2,
    // a1, and the lines come out as A, a1, a2, B.
    stack.assign(level.rbegin(), level.rend());
    while (!stack.empty()) {
        auto [item, depth] = stack.back();
        stack.pop_back();
        out.append(2 * static_cast<size_t>(depth), ' ');
        out += tree.GetItemTextView(item);
        // An item at depth 1 with offset 16 and size 42 gets two spaces, its text and " {16, 42}".
        if (auto found = byItem.find(item); found != byItem.end())
            out += " {" + std::to_string(found->second->offset) + ", " + std::to_string(found->second->size) + "}";
        out += '\n';
        level.clear();
        for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
            level.emplace_back(child, depth + 1);
        stack.insert(stack.end(), level.rbegin(), level.rend());
    }
    return out;
}

std::string LoadAndRender(std::string_view bytes)
{
    TempFile file(bytes);
    CItemTree tree;
    ChunkRecordArray records;
    CChunkReader().Load(file.Path().c_str(), tree, records);
    return RenderTree(tree, records);
}

} // namespace fixture
