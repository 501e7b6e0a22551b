#include "reader/ChunkVocabulary.h"

#include <array>
#include <cstdint>

namespace {

// Everything the tables say of one id, derived from them once so that each lookup is one step
// instead of a search. Built front to back, so where an id stood twice the first row would win,
// as a search would find it; id 0 ends every table and so is never entered.
class ChunkIdIndex {
public:
    ChunkIdIndex()
    {
        for (int row = 0; g_chunkNames[row].id; ++row)
            if (!m_entries[g_chunkNames[row].id].name)
                m_entries[g_chunkNames[row].id].name = static_cast<uint8_t>(row + 1);
        for (const WORD* id = g_containerChunks; *id; ++id)
            m_entries[*id].flags |= CONTAINER;
        for (const WORD* id = g_namedChunks; *id; ++id)
            m_entries[*id].flags |= NAMED;
        for (const WORD* id = g_nodeChunks; *id; ++id)
            m_entries[*id].flags |= NODE;
        for (int row = 0; g_payloadChunks[row].id; ++row)
            if (!m_entries[g_payloadChunks[row].id].payload)
                m_entries[g_payloadChunks[row].id].payload = static_cast<uint8_t>(row + 1);
    }

    LPCTSTR Name(WORD id) const
    {
        const uint8_t row = m_entries[id].name;
        return row ? g_chunkNames[row - 1].name : nullptr;
    }
    bool IsContainer(WORD id) const { return m_entries[id].flags & CONTAINER; }
    bool IsNamed(WORD id) const { return m_entries[id].flags & NAMED; }
    bool IsNode(WORD id) const { return m_entries[id].flags & NODE; }
    const ChunkPayloadKind* Payload(WORD id) const
    {
        const uint8_t row = m_entries[id].payload;
        return row ? &g_payloadChunks[row - 1] : nullptr;
    }

private:
    enum : uint8_t { CONTAINER = 1, NAMED = 2, NODE = 4 };
    struct Entry {
        uint8_t name = 0;     // row of g_chunkNames, from 1; 0 for none
        uint8_t payload = 0;  // row of g_payloadChunks, from 1; 0 for none
        uint8_t flags = 0;
    };
    std::array<Entry, 65536> m_entries;
};

// Built before main from the tables, which are constants and so ready before any code runs;
// a lookup is then a plain load, with no test of whether the index exists yet.
const ChunkIdIndex g_index;

} // namespace

LPCTSTR FindChunkName(WORD id) { return g_index.Name(id); }

LPCTSTR GetChunkName(WORD id)
{
    if (id == 0)
        return "NULL_CHUNK";
    LPCTSTR name = g_index.Name(id);
    return name ? name : "<unknown>";
}

bool IsContainerChunk(WORD id) { return g_index.IsContainer(id); }

bool IsNamedChunk(WORD id) { return g_index.IsNamed(id); }

bool IsNodeChunk(WORD id) { return g_index.IsNode(id); }

const ChunkPayloadKind* FindPayloadKind(WORD id) { return g_index.Payload(id); }

ChunkKind DescribeChunk(WORD id)
{
    return ChunkKind{GetChunkName(id), g_index.Payload(id), g_index.IsContainer(id), g_index.IsNamed(id)};
}
