// A mesh's geometry read back from its spool, to pair meshes by what they hold and to say how
// one became the other: its counts, its extents, its triangles and its faces' corners as sets, so
// that a mesh reindexed or split at its seams is the same geometry, and the one transform (axes
// turned or mirrored, a scale, a shift) that maps one mesh's corners onto the other's. Memory: a
// mesh's vertices, faces and distinct corners while it is read, released once they are hashed.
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
