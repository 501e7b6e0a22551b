#include "reader/ChunkVocabulary.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char NULL_NAME[] = "NULL_CHUNK";
constexpr char UNKNOWN[] = "<unknown>";

// Each id's row of the table and of the walk's payload list, and its place, found once so that
// a lookup is one step: the walk asks of every chunk, the repair's weighing of every header.
class ChunkIdIndex {
public:
    ChunkIdIndex()
    {
        m_row.fill(0);
        m_place.fill(PLACE_ANY);
        for (unsigned id = 1; id < 65536; ++id)
            for (const ChunkIdRange& range : g_idRanges)
                if (id >= range.first && id <= range.last) {
                    m_place[id] = range.place;
                    break;
                }
        for (int row = 0; g_chunkIds[row].id; ++row)
            if (!m_row[g_chunkIds[row].id]) {
                m_row[g_chunkIds[row].id] = static_cast<uint8_t>(row + 1);
                m_place[g_chunkIds[row].id] = g_chunkIds[row].place;
            }
        m_payload.fill(0);
        for (int row = 0; g_payloadChunks[row].id; ++row)
            if (!m_payload[g_payloadChunks[row].id])
                m_payload[g_payloadChunks[row].id] = static_cast<uint8_t>(row + 1);
        // The walk's answer for each id made whole once: every id of a row has a kind of its
        // own, every other id shares the unknown one, and id 0 has its own name.
        m_kinds[0] = MakeKind(0);
        m_kinds[1] = MakeKind(1);
        m_kindOf.fill(1);
        m_kindOf[0] = 0;
        size_t kinds = 2;
        for (size_t id = 1; id < m_row.size(); ++id)
            if (m_row[id] && kinds < m_kinds.size()) {
                m_kinds[kinds] = MakeKind(static_cast<WORD>(id));
                m_kindOf[id] = static_cast<uint8_t>(kinds++);
            }
    }

    const ChunkIdFacts* Row(WORD id) const { return m_row[id] ? &g_chunkIds[m_row[id] - 1] : nullptr; }
    uint16_t Roles(WORD id) const { return m_row[id] ? g_chunkIds[m_row[id] - 1].roles : 0; }
    ChunkPlace Place(WORD id) const { return m_place[id]; }
    const ChunkKind& Kind(WORD id) const { return m_kinds[m_kindOf[id]]; }
    const ChunkPayloadKind* Payload(WORD id) const
    {
        return m_payload[id] ? &g_payloadChunks[m_payload[id] - 1] : nullptr;
    }

private:
    ChunkKind MakeKind(WORD id) const
    {
        const ChunkIdFacts* row = Row(id);
        LPCTSTR name = id == 0 ? NULL_NAME : row && row->label ? row->label : UNKNOWN;
        const uint16_t roles = Roles(id);
        const bool container = roles & ROLE_CONTAINER, named = roles & ROLE_NAMED;
        return ChunkKind{name,      std::strlen(name), Payload(id), container, named, (roles & ROLE_NODE) != 0,
                         !Payload(id) && !container && !named};
    }

    std::array<uint8_t, 65536> m_row;      // row of g_chunkIds, from 1; 0 for none
    std::array<uint8_t, 65536> m_payload;  // row of g_payloadChunks, from 1; 0 for none
    std::array<ChunkPlace, 65536> m_place;
    std::array<uint8_t, 65536> m_kindOf;   // each id's row of m_kinds
    std::array<ChunkKind, 256> m_kinds;
};
static_assert(sizeof g_chunkIds / sizeof g_chunkIds[0] < 255, "a row's number is kept in a byte");

// Built before main from the table, which is constant and so ready before any code runs; a
// lookup is then a plain load, with no test of whether the index exists yet.
const ChunkIdIndex g_index;

} // namespace

LPCTSTR FindChunkName(WORD id)
{
    const ChunkIdFacts* row = g_index.Row(id);
    return row ? row->label : nullptr;
}

LPCTSTR GetChunkName(WORD id) { return g_index.Kind(id).name; }

LPCTSTR GetReportName(WORD id)
{
    const ChunkIdFacts* row = g_index.Row(id);
    if (row && !row->label && row->what)
        return row->what;
    return GetChunkName(id);
}

LPCTSTR FindPayloadName(WORD id)
{
    const ChunkIdFacts* row = g_index.Row(id);
    return row ? row->what : nullptr;
}

const ChunkIdFacts* FindChunkFacts(WORD id) { return g_index.Row(id); }

bool IsContainerChunk(WORD id) { return g_index.Roles(id) & ROLE_CONTAINER; }
bool IsNamedChunk(WORD id) { return g_index.Roles(id) & ROLE_NAMED; }
bool IsNodeChunk(WORD id) { return g_index.Roles(id) & ROLE_NODE; }

int GetMinimumBody(WORD id)
{
    const ChunkIdFacts* row = g_index.Row(id);
    return row ? row->minimum : 0;
}

bool IsValueChunk(WORD id) { return g_index.Roles(id) & ROLE_VALUE; }
bool IsValueBlockChunk(WORD id) { return g_index.Roles(id) & ROLE_VALUE_BLOCK; }
bool IsColourBlockChunk(WORD id) { return g_index.Roles(id) & ROLE_COLOUR_BLOCK; }
bool IsPercentBlockChunk(WORD id) { return g_index.Roles(id) & ROLE_PERCENT_BLOCK; }

bool IsValueOfBlock(WORD block, WORD id)
{
    const uint16_t roles = g_index.Roles(id);
    if (IsColourBlockChunk(block))
        return roles & ROLE_COLOUR;
    return IsPercentBlockChunk(block) && (roles & ROLE_PERCENT);
}

const ChunkPayloadKind* FindPayloadKind(WORD id) { return g_index.Payload(id); }

ChunkPlace GetChunkPlace(WORD id) { return g_index.Place(id); }

bool MayStandIn(int parent, WORD child)
{
    const ChunkPlace place = g_index.Place(child);
    if (place == PLACE_ANY)
        return parent != FILE_LEVEL;
    const ChunkPlaceParents& parents = g_placeParents[place];
    return parent >= parents.lowest && parent <= parents.highest;
}

const ChunkKind& DescribeChunk(WORD id) { return g_index.Kind(id); }
