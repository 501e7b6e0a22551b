// The floor kivrel-check is measured against: the walk floor's walk of the same headers over a
// memory-mapped file, trusting every length and count, that also reads the arrays the checks
// read and counts what they find in them: floats that are not finite (vertices, mapping
// coordinates), faces that name a vertex past their mesh's vertices or a corner twice, material
// group entries past their face list, smoothing lists that are not a word per face. It keeps
// nothing but the counts, the mesh's vertices and the face list's faces.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct FloorCheckCounts {
    uint64_t chunks = 0;
    uint64_t nonFinite = 0;
    uint64_t facePastVertices = 0;
    uint64_t degenerateFaces = 0;
    uint64_t groupPastFaces = 0;
    uint64_t smoothingLists = 0;  // of the wrong length
};

FloorCheckCounts FloorCheck(const std::string& path);

} // namespace bench
