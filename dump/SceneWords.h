// What the scene printers of both forms share: the words of an object's and a node's kind, and
// the counts of the scene's summary.
#pragma once

#include "scene/Scene.h"

#include <cstddef>
#include <cstdint>

const char* SceneKindName(SceneObject::Kind kind);
const char* SceneNodeKindName(unsigned id);

struct SceneSummaryCounts {
    size_t meshes = 0, lights = 0, cameras = 0, empties = 0, maps = 0, mapsFound = 0;
    uint64_t vertices = 0, faces = 0;
};
SceneSummaryCounts CountScene(const Scene& scene);
