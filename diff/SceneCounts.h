// What each file holds in the scene's terms, counted as its walk is spooled (objects, meshes and
// their vertices, faces, smoothing and mapping, materials and their maps, lights, cameras, nodes,
// tracks and keys), and the summary that sets the two sides against each other with the lines a
// user needs: what a round trip dropped ("smoothing: 12 faces in groups → 0 (the list was not
// written)"), which maps went ("maps: 1 → 0 (MAP_TEXTURE of "Box" dropped)").
#pragma once

#include "diff/Change.h"

#include <cstdint>
#include <string>
#include <vector>

struct SceneCounts {
    uint64_t objects = 0;
    uint64_t meshes = 0;
    uint64_t vertices = 0;
    uint64_t faces = 0;
    uint64_t smoothedFaces = 0;   // faces in at least one smoothing group
    uint64_t smoothingLists = 0;
    uint64_t mappingCoordinates = 0;
    uint64_t materials = 0;
    uint64_t maps = 0;
    uint64_t mapFilesFound = 0;   // maps whose file is beside the 3DS file
    bool mapFilesLooked = false;  // false for standard input, which is beside nothing
    uint64_t lights = 0;
    uint64_t cameras = 0;
    uint64_t keyframers = 0;
    uint64_t nodes = 0;
    uint64_t tracks = 0;
    uint64_t keys = 0;
    // The maps' file names, as stored, the first MAX_MAP_FILES.
    std::vector<std::string> mapFiles;
    static constexpr size_t MAX_MAP_FILES = 4096;

    // A chunk of the id opened; its array's count as stored where it has one.
    void Chunk(uint16_t id, int arrayCount);
    // Looks for the maps' files in dir (the 3DS file's folder), as stored, then in lower and upper case.
    void FindMapFiles(const std::string& dir);
};

// Whether a chunk of the id is a material's map or mask.
bool IsMapChunk(uint16_t id);

class CSceneSummary {
public:
    CSceneSummary(const SceneCounts& old, const SceneCounts& now) : m_old(old), m_new(now) {}

    // A change seen: a map removed or added is named in the maps' line, a mesh of the same
    // geometry counted in the vertices' line.
    void Add(const Change& change);

    // The text, a line a kind, then the lines that say what went.
    std::string Text() const;
    // {"old":{...},"new":{...},"lines":[...]}
    std::string Json() const;

private:
    std::vector<std::string> Lines() const;

    const SceneCounts& m_old;
    const SceneCounts& m_new;
    std::vector<std::string> m_mapsDropped;  // "MAP_TEXTURE of "Box"", the first few
    std::vector<std::string> m_mapsAdded;
    uint64_t m_mapsDroppedCount = 0;
    uint64_t m_mapsAddedCount = 0;
    uint64_t m_sameGeometry = 0;  // meshes said to be the same geometry, reindexed or turned
    static constexpr size_t MAX_NAMED = 3;
};
