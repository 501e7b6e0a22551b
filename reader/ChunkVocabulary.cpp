#include "reader/ChunkVocabulary.h"

namespace {

bool InList(const WORD* list, WORD id)
{
    for (; *list; ++list)
        if (*list == id)
            return true;
    return false;
}

} // namespace

LPCTSTR FindChunkName(WORD id)
{
    for (const ChunkName* row = g_chunkNames; row->id; ++row)
        if (row->id == id)
            return row->name;
    return nullptr;
}

bool IsContainerChunk(WORD id) { return InList(g_containerChunks, id); }

bool IsNamedChunk(WORD id) { return InList(g_namedChunks, id); }

const ChunkPayloadKind* FindPayloadKind(WORD id)
{
    for (const ChunkPayloadKind* row = g_payloadChunks; row->id; ++row)
        if (row->id == id)
            return row;
    return nullptr;
}
