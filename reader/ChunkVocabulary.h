// Lookups over the chunk tables, with the result of a front-to-back search (first match).
#pragma once

#include "reader/ChunkTables.h"

#include <cstddef>

// The table name of an id, or nullptr when the id has none.
LPCTSTR FindChunkName(WORD id);
// The display name of an id: "NULL_CHUNK" for 0, the table's name, or "<unknown>".
LPCTSTR GetChunkName(WORD id);
bool IsContainerChunk(WORD id);
bool IsNamedChunk(WORD id);
// A keyframer node (0xB001 to 0xB007), whose body opens with its node header.
bool IsNodeChunk(WORD id);
// The fewest bytes a leaf of the id holds for its payload's fixed part, 0 where none is known.
int GetMinimumBody(WORD id);
// A colour or a percentage: read only as the value of the chunk that holds it.
bool IsValueChunk(WORD id);
// A material's colour or percentage block, whose value is its first sub-chunk.
bool IsValueBlockChunk(WORD id);
// The payload row of an id, or nullptr when its body starts with nothing to summarise.
const ChunkPayloadKind* FindPayloadKind(WORD id);

// All of the above at once, for the walk, which asks them of every chunk.
struct ChunkKind {
    LPCTSTR name;  // as GetChunkName gives it
    size_t nameLength;
    const ChunkPayloadKind* payload;
    bool container;
    bool named;
    bool node;
    // A leaf whose body begins with nothing the walk reads: no payload, no name.
    bool plain;
};
const ChunkKind& DescribeChunk(WORD id);
