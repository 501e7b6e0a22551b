// The limits that the rule book's rules judge by: a face's corners against its mesh's vertices, a
// material group's face numbers against its face list, a smoothing list's words against its
// faces, a float against being finite, a colour or percentage block against the value it must
// hold, a body against the smallest its payload needs. The repair applies a finding's fix with
// the same limit (which faces go, which floats become 0), and judges nothing by them itself but
// where its weighing takes a face past the vertices as the end of a broken face list.
#pragma once

#include "platform/core/WinTypes.h"
#include "reader/ChunkIds.h"
#include "reader/ChunkVocabulary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// A face whose highest corner is not among its mesh's vertices (vertices known, 0 or more).
inline bool FacePastVertices(int64_t a, int64_t b, int64_t c, int64_t vertices)
{
    return std::max(a, std::max(b, c)) >= vertices;
}

// A material group's face number that its face list of faces does not hold.
inline bool GroupFacePast(int64_t face, int64_t faces) { return face >= faces; }

// The bytes of a smoothing list that holds one word for each of faces.
inline int64_t SmoothingBytes(int64_t faces) { return 4 * faces; }

inline bool FloatFinite(float value) { return std::isfinite(value); }
// The same of a float's bits as the file stores them: its exponent not all ones.
inline bool FloatBitsFinite(uint32_t bits) { return (bits & 0x7F800000u) != 0x7F800000u; }

inline bool IsColourBlock(WORD id) { return IsColourBlockChunk(id); }

inline bool IsPercentBlock(WORD id) { return IsPercentBlockChunk(id); }

// Whether a chunk is the value a colour or percentage block must hold.
inline bool BlockValue(WORD block, WORD id) { return IsValueOfBlock(block, id); }

// A node header's flag words and parent id, after its name.
constexpr int NODE_HEADER_FIELDS = 6;
// The keyframer header's revision before its name, and the animation's length after it.
constexpr int KEYFRAMER_HEADER_FIELDS = 2 + 4;

// The fewest bytes a leaf's body holds where it stands, for the chunks that open with no name: a
// colour or a percentage is a value only in a material's colour or percentage block and in a
// light, where readers take it; elsewhere it is left alone.
inline int RuleMinimumBody(WORD parent, WORD id)
{
    if (IsValueChunk(id) && !IsValueBlockChunk(parent) && parent != ChunkId::LIGHT)
        return 0;
    return GetMinimumBody(id);
}

// The fewest bytes of a body that opens with a name of nameLength bytes (its 0 not counted).
inline int64_t NamedMinimumBody(WORD id, int64_t nameLength)
{
    switch (id) {
    case ChunkId::OBJ_PARAM:
        return nameLength + 1 + NODE_HEADER_FIELDS;
    case ChunkId::KEYFRAMER_HEADER:
        return nameLength + 1 + KEYFRAMER_HEADER_FIELDS;
    case ChunkId::TRI_MATERIAL:
        return nameLength + 1 + 2;  // the face count
    default:
        return nameLength + 1;
    }
}

// Whether the checks may look at a chunk of this id: every one they judge has an id of 4xxx
// (objects and meshes; the root, 4D4D, is none of them), Axxx (materials) or B0xx (the
// keyframer), so a file with none has no finding. A quick test, looser than the checks' own
// (CCheckSink::Concerns).
inline bool MayConcernChecks(WORD id)
{
    return ((id & 0xF000) == 0x4000 && id != 0x4D4D) || (id & 0xF000) == 0xA000 || (id & 0xFF00) == 0xB000;
}
