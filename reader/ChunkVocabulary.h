// Lookups over the chunk table (ChunkTables.h), each answered in one step.
#pragma once

#include "reader/ChunkTables.h"

#include <cstddef>

// The table name of an id, or nullptr when the id has none.
LPCTSTR FindChunkName(WORD id);
// The display name of an id: "NULL_CHUNK" for 0, the table's name, or "<unknown>".
LPCTSTR GetChunkName(WORD id);
// The name of an id in a report that says more than the tree's label (a finding, a change, a
// repair, a tip): the tree's name where the id has one, else what its payload is in the
// decoder's words ("rotation track"), else "<unknown>".
LPCTSTR GetReportName(WORD id);
// What the decoder calls the payload of an id, or nullptr where it decodes none.
LPCTSTR FindPayloadName(WORD id);
// The table's row of an id, or nullptr when no row names it.
const ChunkIdFacts* FindChunkFacts(WORD id);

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
bool IsColourBlockChunk(WORD id);
bool IsPercentBlockChunk(WORD id);
// Whether a chunk of id is the kind of value that the block holds: a colour in a colour block,
// a percentage in a percentage block.
bool IsValueOfBlock(WORD block, WORD id);
// The payload row of an id, or nullptr when its body starts with nothing to summarise.
const ChunkPayloadKind* FindPayloadKind(WORD id);

// What holds a file's roots, as a parent.
constexpr int FILE_LEVEL = -1;
// Where a chunk of the id stands: its row's place, else its range's, else anywhere.
ChunkPlace GetChunkPlace(WORD id);
// Whether parent (an id, or FILE_LEVEL) may hold a chunk of id child: false only where the
// child's kind says where it stands and parent is not that place.
bool MayStandIn(int parent, WORD child);

// All the walk asks of every chunk, at once.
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
