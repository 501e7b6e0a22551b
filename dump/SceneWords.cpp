/*
 * Names object kinds and node ids in words and totals a scene in one pass over its objects and one
 * over its materials, keeping nothing between calls.
 */
#include "dump/SceneWords.h"

const char* SceneKindName(SceneObject::Kind kind)
{
    switch (kind) {
    case SceneObject::MESH:
        return "mesh";
    case SceneObject::LIGHT:
        return "light";
    case SceneObject::CAMERA:
        return "camera";
    case SceneObject::EMPTY:
        return "empty";
    }
    // A value that matches no case ends up here, so the caller gets an empty string, never null.
    return "";
}

const char* SceneNodeKindName(unsigned id)
{
    switch (id) {
    case 0xB001:
        return "ambient";
    case 0xB002:
        return "object";
    case 0xB003:
        return "camera";
    case 0xB004:
        return "camera target";
    case 0xB005:
        return "light";
    case 0xB006:
        return "spotlight target";
    case 0xB007:
        return "spotlight";
    default:
        return "";
    }
}

SceneSummaryCounts CountScene(const Scene& scene)
{
    SceneSummaryCounts counts;
    for (const SceneObject& object : scene.objects) {
        counts.meshes += object.kind == SceneObject::MESH;
        counts.lights += object.kind == SceneObject::LIGHT;
        counts.cameras += object.kind == SceneObject::CAMERA;
        counts.empties += object.kind == SceneObject::EMPTY;
        // Added whatever the object's kind, not for meshes alone.
        counts.vertices += object.mesh.vertices;
        counts.faces += object.mesh.faces;
    }
    for (const SceneMaterial& material : scene.materials) {
        counts.maps += material.maps.size();
        // Relies on the order of TextureFound: EXACT and every greater value count as found.
        for (const SceneMap& map : material.maps)
            counts.mapsFound += map.found.how >= TextureFound::EXACT;
    }
    return counts;
}

