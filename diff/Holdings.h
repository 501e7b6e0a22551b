// What a named item holds, read back from its spool, to pair it with one of another name: an
// exporter that renames every material ("red" become "red_1") or object still writes the same
// colours, maps and geometry. A material is known by its colours (on the 24-bit scale, whatever
// their encoding), its percentages and its maps' files; an object by what its mesh, light or
// camera holds, and a mesh by its geometry too: its counts, its extents and the positions of its
// faces' corners as a set, so that a mesh reindexed or split at its seams is the same geometry.
// A keyframer node by what it holds beside its header. Memory: the features of one item, and its
// mesh's while it is read (MeshGeometry.h).
#pragma once

#include "diff/MeshGeometry.h"
#include "diff/Spool.h"

#include <cstdint>
#include <string>
#include <vector>

struct Holdings {
    uint16_t id = 0;
    std::vector<uint64_t> features;  // sorted
    MeshGeometry mesh;
};

// Whether items of the id are worth pairing by what they hold (objects, materials, nodes).
bool PairsByHoldings(uint16_t id);

// The holdings of the chunk whose record starts at at; false where the spool cannot be read.
bool ReadHoldings(const CSpool& spool, uint64_t at, Holdings& out);

// How much two items hold alike; 0 for nothing, so that they do not pair by it.
uint64_t HoldingsScore(const Holdings& a, const Holdings& b);
