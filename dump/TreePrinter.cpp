/*
 * Turns a filled item tree and its record array into text lines or one JSON object. Both printers
 * go through WalkItems, which hands their lambda an item, its depth and its record, or null where
 * it has none. An item's kind is not stored: it follows from that pairing and from the first two
 * characters of the text. HasDiagnostic pairs by item number instead of walking, so both ways rely
 * on the records standing in the tree's insertion order.
 */
#include "dump/TreePrinter.h"

#include "platform/core/AnsiText.h"

#include <nlohmann/json.hpp>

#include <cinttypes>
#include <cstdio>
#include <string>

ItemKind ClassifyItem(std::string_view text, bool hasRecord)
{
    // The record decides before the text does, so a chunk stays a chunk even if its label starts
    // with "--".
    if (hasRecord)
        return ITEM_CHUNK;
    return text.starts_with("--") ? ITEM_DETAIL : ITEM_DIAGNOSTIC;
}

namespace {

// Visits every item in display order (each item, then its children), which for a tree the
// reader filled is also the order of insertion. Records were appended in that same order, so
// one cursor pairs each chunk item with its record.
template <class Visit>
void WalkItems(const CItemTree& tree, const ChunkRecordArray& records, Visit visit)
{
    INT_PTR next = 0;
    int depth = 0;
    HTREEITEM item = tree.GetRootItem();
    while (item) {
        const ChunkRecord* record = nullptr;
        if (next < records.GetSize() && records[next].item == item)
            record = &records[next++];
        visit(item, depth, record);
        if (HTREEITEM child = tree.GetChildItem(item)) {
            item = child;
            ++depth;
            continue;
        }
        // Without a child, climb until some ancestor has a next sibling. From a leaf at depth 3
        // whose grandparent has one, depth falls to 1, which is that sibling's depth. Climbing
        // past the top level leaves item null and ends both loops.
        while (item) {
            if (HTREEITEM sibling = tree.GetNextSiblingItem(item)) {
                item = sibling;
                break;
            }
            item = tree.GetParentItem(item);
            --depth;
        }
    }
}

std::string JsonString(const std::string& utf8)
{
    // Invalid UTF-8 is replaced rather than thrown on, which matters for a file name, whose bytes
    // arrive here unconverted. The indent of -1 keeps the result on one line.
    return nlohmann::json(utf8).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

bool HasDiagnostic(const CItemTree& tree, const ChunkRecordArray& records)
{
    // Items are numbered in insertion order and records follow it, so no walk is needed.
    INT_PTR next = 0;
    for (UINT n = 1; n <= tree.GetCount(); ++n) {
        HTREEITEM item = CItemTree::Handle(n);
        const bool hasRecord = next < records.GetSize() && records[next].item == item;
        next += hasRecord;
        if (ClassifyItem(tree.GetItemTextView(item), hasRecord) == ITEM_DIAGNOSTIC)
            return true;
    }
    return false;
}

void PrintText(COutputBuffer& out, const CItemTree& tree, const ChunkRecordArray& records)
{
    WalkItems(tree, records, [&](HTREEITEM item, int depth, const ChunkRecord* record) {
        std::string& line = out.Line();
        if (record) {
            char offset[24];
            std::snprintf(offset, sizeof offset, "#%" PRIX64, static_cast<uint64_t>(record->offset));
            char head[48];
            std::snprintf(head, sizeof head, "%10s %11d", offset, record->size);
            line += head;
        } else {
            // As wide as the head above: 10 for the offset, a space, 11 for the size. The texts of
            // items with and without a record so line up.
            line.append(22, ' ');
        }
        line.append(2 + 2 * static_cast<size_t>(depth), ' ');
        AppendDisplayText(line, tree.GetItemTextView(item));
        out.EndLine();
    });
}

void PrintJson(COutputBuffer& out, std::string_view file, const CItemTree& tree,
               const ChunkRecordArray& records)
{
    // Indexed by ItemKind, so the order here must follow the enum.
    static constexpr const char* kinds[] = {"chunk", "detail", "diagnostic"};
    out.Append("{\"file\": ");
    out.Append(JsonString(std::string(file)));
    out.Append(", \"items\": [");
    bool first = true;
    std::string text;
    WalkItems(tree, records, [&](HTREEITEM item, int depth, const ChunkRecord* record) {
        std::string_view ansi = tree.GetItemTextView(item);
        text.clear();
        AppendUtf8Text(text, ansi);
        std::string& line = out.Line();
        line += first ? "{\"depth\": " : ", {\"depth\": ";
        first = false;
        line += std::to_string(depth);
        line += ", \"kind\": \"";
        line += kinds[ClassifyItem(ansi, record != nullptr)];
        line += "\", \"text\": ";
        line += JsonString(text);
        if (record) {
            line += ", \"offset\": ";
            line += std::to_string(record->offset);
            line += ", \"size\": ";
            line += std::to_string(record->size);
        }
        line += '}';
        // All items share one output line, so the newline waits for EndLine after the closing
        // brackets.
        out.Commit();
    });
    out.Append("]}");
    out.EndLine();
}
