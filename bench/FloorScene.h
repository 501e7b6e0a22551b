// The floor of kivrel-dump --scene: the plainest pass over a memory-mapped file that trusts
// every length and computes the same counts and boxes: per mesh its vertices, faces and mapping
// coordinates, the box of its points as stored and in its own axes (its matrix is found first,
// by the lengths, so that the points are read once), the range of its mapping coordinates and
// the smoothing groups it uses; and the scene's totals and world box. It knows only what the
// benchmark scene holds and builds nothing else.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct FloorSceneResult {
    uint64_t objects = 0, meshes = 0, vertices = 0, faces = 0, mapping = 0, materials = 0, nodes = 0;
    float worldMin[3] = {0, 0, 0}, worldMax[3] = {0, 0, 0};
    double checksum = 0;  // of every mesh's boxes, so that nothing computed can be left out
};

FloorSceneResult FloorScene(const std::string& path);

// The benchmark's scene: objects meshes of vertices points each (mapping coordinates, as many
// faces in two material groups with smoothing, local axes moved per object), 30 materials
// with colours and a texture map, and a keyframer with a node per object.
void WriteLargeScene(const std::string& path, uint32_t objects, uint16_t vertices);

} // namespace bench
