// What the reader knows of chunk ids, as constant tables. Each list ends with an entry of id 0,
// so id 0 never matches through a list. ChunkVocabulary.h holds the lookups.
#pragma once

#include "platform/core/WinTypes.h"

struct ChunkName {
    WORD id;
    LPCTSTR name;
};

enum ChunkPayload {
    PAYLOAD_NONE,
    PAYLOAD_VERSION,   // a 4-byte signed version value, shown as a detail line
    PAYLOAD_ARRAY,     // a 2-byte element count and the elements, the count shown as a detail line
    PAYLOAD_POSITION,  // a fixed-size leading field that is passed over (a light's position)
};

struct ChunkPayloadKind {
    WORD id;
    ChunkPayload payload;
    LPCTSTR word;     // the array's word in its detail line
    int size;         // the array's element size, or the size of a passed-over field
    LPCTSTR one;      // an array's element in a reason: "vertex", and more of them: "vertices"
    LPCTSTR many;
};

extern const ChunkName g_chunkNames[];
extern const WORD g_containerChunks[];
extern const WORD g_namedChunks[];
// The keyframer's nodes, each of which opens with its node header.
extern const WORD g_nodeChunks[];
extern const ChunkPayloadKind g_payloadChunks[];

// The fewest bytes a leaf's body holds for the fixed part of its payload (a colour's three
// values, a node header's flags and parent, a track's header), under which readers of the
// format fail on it. A value (a colour, a percentage) is read only where it is the value of
// the chunk that holds it.
struct ChunkMinimumBody {
    WORD id;
    int size;
    bool value;
};
extern const ChunkMinimumBody g_minimumBodies[];
// The blocks of a material's colour or percentage, whose first sub-chunk is their value.
extern const WORD g_valueBlockChunks[];
