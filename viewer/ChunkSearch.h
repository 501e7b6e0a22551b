// Finding a chunk in the tree: by id ("4120", "0x4120"), by a name or a part of one ("Box01",
// "TRI_SMOOTH", "smooth": the vocabulary's names and the names the file stores, case not
// minded), or by offset ("#1A2B": the chunk whose header starts there, or where none does, each
// chunk that holds that byte). Matches come in file order, which is the order of the records;
// a search goes on past the last one to the first.
#pragma once

#include "platform/core/ItemTree.h"
#include "platform/core/String.h"
#include "reader/ChunkRecord.h"

#include <bitset>
#include <memory>
#include <string>

class CChunkSearch {
public:
    CChunkSearch();

    // What to find; FALSE (and nothing to find) for a text of blanks alone.
    BOOL SetQuery(const CString& text);
    BOOL HasQuery() const { return m_mode != NONE; }

    // The index of the next matching record after from (or before it, backwards), going round
    // past the end; from is -1 to start at the first (or the last). -1 when none matches.
    INT_PTR Next(const CItemTree& tree, const ChunkRecordArray& records, INT_PTR from, bool forward) const;

    // The record an item stands in, for where a search starts: its own, or the last chunk's
    // before it (a detail or diagnostic line's); -1 when none comes before it.
    static INT_PTR RecordAtOrBefore(const ChunkRecordArray& records, HTREEITEM item);

private:
    enum Mode { NONE, ID_OR_NAME, ID, NAME, OFFSET };

    bool Matches(const CItemTree& tree, const ChunkRecord& record, bool containing) const;
    bool NameMatches(std::string_view label, WORD id) const;

    Mode m_mode = NONE;
    WORD m_id = 0;
    LONGLONG m_offset = 0;
    std::string m_lower;  // the text, lowercase
    // The ids whose vocabulary name holds the text.
    std::unique_ptr<std::bitset<65536>> m_names;
};
