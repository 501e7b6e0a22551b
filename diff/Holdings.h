// What a named item holds, read back from its spool, to pair it with one of another name: an
// exporter that renames every material ("red" become "red_1") or object still writes the same
// colours, maps and geometry. A material is known by its colours (on the 24-bit scale, whatever
// their encoding), its percentages and its maps' files; an object by what its mesh, light or
// camera holds, and a mesh by its geometry too: its counts, its extents and the positions of its
// faces' corners as a set, so that a mesh reindexed or split at its seams is the same geometry.
// A keyframer node by what it holds beside its header. Memory: the features of one item, and
// while a mesh is read its vertices, faces and distinct corners, released once they are hashed.
#pragma once

#include "diff/Spool.h"

#include <cstdint>
#include <string>
#include <vector>

struct MeshGeometry {
    bool present = false;
    uint32_t vertices = 0;
    uint32_t faces = 0;
    float extents[6] = {};     // min x, y, z, max x, y, z of the vertices
    uint64_t cornerSet = 0;    // a hash of the faces' corners' positions, each once
    uint32_t corners = 0;      // how many distinct positions the faces' corners take
    uint32_t unused = 0;       // vertices no face uses
    uint64_t arrays = 0;       // a hash of the vertices and faces as stored
    uint64_t triangleSet = 0;  // a hash of the faces as triangles of positions, in any order
};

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

// Whether two meshes hold the same triangles in another order or indexing.
bool SameGeometryReindexed(const MeshGeometry& a, const MeshGeometry& b);

// The geometry of the mesh whose OBJ_TRIMESH record starts at at; with corners, the distinct
// positions its faces' corners take, as stored.
struct MeshPoint {
    float x, y, z;
};
bool ReadMeshGeometry(const CSpool& spool, uint64_t at, MeshGeometry& out, std::vector<MeshPoint>* corners = nullptr);

// One mesh's corners mapped onto the other's by one transform: the axes turned or mirrored onto
// each other (a Y-up writer's swap), one scale and a shift; the words that say it ("rotated by -90°
// about X", "scaled by 2"), empty where no such transform maps them, or where they are the same.
std::string FindMeshTransform(const MeshGeometry& oldMesh, const std::vector<MeshPoint>& oldCorners,
                              const MeshGeometry& newMesh, const std::vector<MeshPoint>& newCorners);
