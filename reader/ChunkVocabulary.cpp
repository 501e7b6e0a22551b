#include "reader/ChunkVocabulary.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char NULL_NAME[] = "NULL_CHUNK";
constexpr char UNKNOWN[] = "<unknown>";

// Everything the tables say of one id, derived from them once so that each lookup is one step
// instead of a search. Built front to back, so where an id stood twice the first row would win,
// as a search would find it; id 0 ends every table and so is never entered.
class ChunkIdIndex {
public:
    ChunkIdIndex()
    {
        for (Entry& entry : m_entries)
            entry.nameLength = sizeof UNKNOWN - 1;
        m_entries[0].nameLength = sizeof NULL_NAME - 1;
        for (int row = 0; g_chunkNames[row].id; ++row)
            if (!m_entries[g_chunkNames[row].id].name) {
                m_entries[g_chunkNames[row].id].name = static_cast<uint8_t>(row + 1);
                m_entries[g_chunkNames[row].id].nameLength = static_cast<uint8_t>(std::strlen(g_chunkNames[row].name));
            }
        for (const WORD* id = g_containerChunks; *id; ++id)
            m_entries[*id].flags |= CONTAINER;
        for (const WORD* id = g_namedChunks; *id; ++id)
            m_entries[*id].flags |= NAMED;
        for (const WORD* id = g_nodeChunks; *id; ++id)
            m_entries[*id].flags |= NODE;
        for (const WORD* id = g_valueBlockChunks; *id; ++id)
            m_entries[*id].flags |= VALUE_BLOCK;
        for (int row = 0; g_minimumBodies[row].id; ++row)
            if (!m_entries[g_minimumBodies[row].id].minimum) {
                m_entries[g_minimumBodies[row].id].minimum = static_cast<uint8_t>(g_minimumBodies[row].size);
                if (g_minimumBodies[row].value)
                    m_entries[g_minimumBodies[row].id].flags |= VALUE;
            }
        for (int row = 0; g_payloadChunks[row].id; ++row)
            if (!m_entries[g_payloadChunks[row].id].payload)
                m_entries[g_payloadChunks[row].id].payload = static_cast<uint8_t>(row + 1);
        // The walk's answer for each id made whole once: every id the tables name has a kind of
        // its own, every other id shares the unknown one, and id 0 has its own name.
        m_kinds[0] = MakeKind(0);
        m_kinds[1] = MakeKind(1);
        size_t kinds = 2;
        m_kindOf.fill(1);
        m_kindOf[0] = 0;
        for (size_t id = 1; id < m_entries.size(); ++id) {
            const Entry& entry = m_entries[id];
            if ((entry.name || entry.payload || entry.flags) && kinds < m_kinds.size()) {
                m_kinds[kinds] = MakeKind(static_cast<WORD>(id));
                m_kindOf[id] = static_cast<uint8_t>(kinds++);
            }
        }
    }

    const ChunkKind& Kind(WORD id) const { return m_kinds[m_kindOf[id]]; }

    LPCTSTR Name(WORD id) const
    {
        const uint8_t row = m_entries[id].name;
        return row ? g_chunkNames[row - 1].name : nullptr;
    }
    // The length of GetChunkName's answer.
    size_t NameLength(WORD id) const { return m_entries[id].nameLength; }
    bool IsContainer(WORD id) const { return m_entries[id].flags & CONTAINER; }
    bool IsNamed(WORD id) const { return m_entries[id].flags & NAMED; }
    bool IsNode(WORD id) const { return m_entries[id].flags & NODE; }
    bool IsValueBlock(WORD id) const { return m_entries[id].flags & VALUE_BLOCK; }
    bool IsValue(WORD id) const { return m_entries[id].flags & VALUE; }
    int Minimum(WORD id) const { return m_entries[id].minimum; }
    const ChunkPayloadKind* Payload(WORD id) const
    {
        const uint8_t row = m_entries[id].payload;
        return row ? &g_payloadChunks[row - 1] : nullptr;
    }

private:
    ChunkKind MakeKind(WORD id) const
    {
        LPCTSTR name = id == 0 ? NULL_NAME : Name(id);
        const bool plain = !Payload(id) && !IsContainer(id) && !IsNamed(id);
        return ChunkKind{name ? name : UNKNOWN, NameLength(id), Payload(id), IsContainer(id), IsNamed(id), IsNode(id), plain};
    }

    enum : uint8_t { CONTAINER = 1, NAMED = 2, NODE = 4, VALUE_BLOCK = 8, VALUE = 16 };
    struct Entry {
        uint8_t name = 0;     // row of g_chunkNames, from 1; 0 for none
        uint8_t payload = 0;  // row of g_payloadChunks, from 1; 0 for none
        uint8_t flags = 0;
        uint8_t nameLength = 0;
        uint8_t minimum = 0;  // the fewest bytes of its body, under 256
    };
    std::array<Entry, 65536> m_entries;
    std::array<uint8_t, 65536> m_kindOf;  // each id's row of m_kinds
    std::array<ChunkKind, 256> m_kinds;
};

// Built before main from the tables, which are constants and so ready before any code runs;
// a lookup is then a plain load, with no test of whether the index exists yet.
const ChunkIdIndex g_index;

} // namespace

LPCTSTR FindChunkName(WORD id) { return g_index.Name(id); }

LPCTSTR GetChunkName(WORD id)
{
    if (id == 0)
        return NULL_NAME;
    LPCTSTR name = g_index.Name(id);
    return name ? name : UNKNOWN;
}

bool IsContainerChunk(WORD id) { return g_index.IsContainer(id); }
int GetMinimumBody(WORD id) { return g_index.Minimum(id); }
bool IsValueChunk(WORD id) { return g_index.IsValue(id); }
bool IsValueBlockChunk(WORD id) { return g_index.IsValueBlock(id); }

bool IsNamedChunk(WORD id) { return g_index.IsNamed(id); }

bool IsNodeChunk(WORD id) { return g_index.IsNode(id); }

const ChunkPayloadKind* FindPayloadKind(WORD id) { return g_index.Payload(id); }

const ChunkKind& DescribeChunk(WORD id)
{
    return g_index.Kind(id);
}
