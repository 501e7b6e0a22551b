#include "check/SceneInfo.h"

#include "scene/Scene.h"
#include "text/JsonWriter.h"
#include "text/NameCut.h"
#include "text/Numbers.h"

namespace {

void Point(CJsonWriter& json, const char* key, const float p[3])
{
    json.Key(key);
    json.BeginArray();
    for (int i = 0; i < 3; ++i)
        json.Raw(FloatJson(p[i]));
    json.EndArray();
}

// A stored name, cut as the findings' names are.
void Name(CJsonWriter& json, const char* key, const SceneName& name)
{
    json.FieldString(key, CutName(name.text, name.length));
}

} // namespace

void WriteSceneInfo(CJsonWriter& json, const Scene& scene)
{
    uint64_t meshes = 0, lights = 0, cameras = 0, vertices = 0, faces = 0;
    for (const SceneObject& object : scene.objects) {
        meshes += object.kind == SceneObject::MESH;
        lights += object.kind == SceneObject::LIGHT;
        cameras += object.kind == SceneObject::CAMERA;
        vertices += object.mesh.vertices;
        faces += object.mesh.faces;
    }
    json.Key("info");
    json.BeginObject();
    json.Key("counts");
    json.BeginObject();
    json.Field("objects", static_cast<int64_t>(scene.objects.size()));
    json.Field("meshes", static_cast<int64_t>(meshes));
    json.Field("faces", static_cast<int64_t>(faces));
    json.Field("vertices", static_cast<int64_t>(vertices));
    json.Field("materials", static_cast<int64_t>(scene.materials.size()));
    json.Field("lights", static_cast<int64_t>(lights));
    json.Field("cameras", static_cast<int64_t>(cameras));
    json.Field("nodes", static_cast<int64_t>(scene.nodeCount));
    json.EndObject();
    // What the file says, and nothing where it says nothing: a reader takes 1 for a scale the
    // file does not give, but the report says what is there.
    if (scene.hasMasterScale) {
        json.Key("master_scale");
        json.Raw(FloatJson(scene.masterScale));
    }
    if (!scene.world.empty) {
        json.Key("world_extents");
        json.BeginObject();
        Point(json, "min", scene.world.min);
        Point(json, "max", scene.world.max);
        json.EndObject();
    }
    // The format has no field for the program that wrote it; what comes nearest is its versions
    // and the keyframer's header, whose name 3ds Max writes as MAXSCENE.
    if (scene.hasFileVersion || scene.hasMeshVersion || scene.hasHeader) {
        json.Key("writer");
        json.BeginObject();
        if (scene.hasFileVersion)
            json.Field("file_version", scene.fileVersion);
        if (scene.hasMeshVersion)
            json.Field("mesh_version", scene.meshVersion);
        if (scene.hasHeader) {
            json.Field("revision", scene.revision);
            Name(json, "scene_name", scene.sceneName);
        }
        json.EndObject();
    }
    json.Key("maps");
    json.BeginArray();
    for (const SceneMaterial& material : scene.materials) {
        for (const SceneMap& map : material.maps) {
            json.BeginObject();
            Name(json, "material", material.name);
            json.FieldString("kind", map.kind);
            Name(json, "file", map.fileName);
            json.FieldString("found", TextureHowKey(map.found.how));
            if (map.found.how >= TextureFound::EXACT) {
                json.FieldUtf8("path", map.found.path);
                json.Key("in_texture_path"), json.Bool(map.found.inTexturePath);
            } else if (!map.found.why.empty()) {
                json.FieldUtf8("why", map.found.why);
            }
            json.EndObject();
        }
    }
    json.EndArray();
    json.EndObject();
}
