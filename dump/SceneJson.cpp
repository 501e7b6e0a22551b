// kivrel-dump --scene's JSON forms: one object per file, or JSON Lines, a line for the scene and
// one for each object, material, node and problem.
#include "dump/ScenePrinter.h"
#include "dump/SceneWords.h"

#include "text/JsonWriter.h"
#include "text/Numbers.h"
#include "text/SchemaVersions.h"

#include <cstdio>
#include <string>

namespace {

// The one JSON writer, in the dump's spaced style, as the calls below use it.
class CJson {
public:
    // The JSON written so far, which the caller takes whole once the last bracket is closed. It
    // stands before m_writer because members are built in the order they are declared, and the
    // writer is built on this string.
    std::string text;

    CJson& Key(const char* key)
    {
        m_writer.Key(key);
        return *this;
    }
    CJson& Open(char bracket)
    {
        // A bracket other than '{' opens an array, so a mistyped one goes unnoticed here. Close
        // reads its bracket the same way and must be given the partner of the one that was opened.
        bracket == '{' ? m_writer.BeginObject() : m_writer.BeginArray();
        return *this;
    }
    CJson& Close(char bracket)
    {
        bracket == '}' ? m_writer.EndObject() : m_writer.EndArray();
        return *this;
    }
    // Before an element of an array: the writer puts the comma itself.
    CJson& Next() { return *this; }
    CJson& Whole(long long value)
    {
        m_writer.Number(value);
        return *this;
    }
    CJson& Real(float value)
    {
        // The number is made into text by FloatJson and handed over raw, so the writer adds no
        // quotes or formatting of its own.
        m_writer.Raw(FloatJson(value));
        return *this;
    }
    CJson& Reals(const float* values, int n)
    {
        // Reads exactly n values, so the caller's array must hold that many: 3 for a point or an
        // axis, 2 for a map's scale, 4 for a quaternion.
        m_writer.BeginArray();
        for (int i = 0; i < n; ++i)
            m_writer.Raw(FloatJson(values[i]));
        m_writer.EndArray();
        return *this;
    }
    CJson& Bool(bool value)
    {
        m_writer.Bool(value);
        return *this;
    }
    CJson& Null()
    {
        m_writer.Null();
        return *this;
    }
    // Stored names and problem texts come through here. The program's own words, the scene's file
    // name and the found texture paths go through Utf8. Exchanging the two would misread bytes
    // outside ASCII.
    CJson& Ansi(std::string_view value)
    {
        m_writer.String(value);
        return *this;
    }
    CJson& Utf8(std::string_view value)
    {
        m_writer.Utf8(value);
        return *this;
    }
    CJson& Name(const SceneName& name) { return Ansi(name.text); }

private:
    // Bound to this object's own text, so pass a CJson by reference and do not copy it.
    CJsonWriter m_writer{text, CJsonWriter::SPACED};
};

// A name's key and, where it was cut, its whole length beside it.
void NameKeys(CJson& json, const char* key, const SceneName& name)
{
    json.Key(key).Name(name);
    // A name kept to 64 of its 80 bytes under the key "name" gets "name_length": 80 after it. An
    // uncut name gets no such key, so readers must treat it as optional.
    if (name.Cut()) {
        std::string lengthKey = std::string(key) + "_length";
        json.Key(lengthKey.c_str()).Whole(static_cast<long long>(name.length));
    }
}

// An empty box becomes null under its key and its min and max are not written, so a reader cannot
// take it for a box of no size.
void JsonBox(CJson& json, const char* key, const SceneBox& box)
{
    json.Key(key);
    if (box.empty) {
        json.Null();
        return;
    }
    json.Open('{').Key("min").Reals(box.min, 3).Key("max").Reals(box.max, 3).Close('}');
}

// The matrix is written as four named vectors of three numbers, the axes and then the origin, so a
// reader need not know about rows and columns.
void JsonMatrix(CJson& json, const char* key, const SceneMatrix& m)
{
    json.Key(key).Open('{');
    json.Key("x_axis").Reals(m.axis[0], 3).Key("y_axis").Reals(m.axis[1], 3).Key("z_axis").Reals(m.axis[2], 3);
    json.Key("origin").Reals(m.origin, 3).Close('}');
}

// Writes keys and values only, into an object the caller has already opened: the scene's own line
// in JSON Lines, or the nested "scene" object in the other form. The summary's keys are therefore
// the same in both.
void JsonSummary(CJson& json, const Scene& scene)
{
    const SceneSummaryCounts counts = CountScene(scene);
    json.Key("damaged").Bool(scene.damaged);
    json.Key("file_version");
    // Both branches return the same CJson&, which lets the conditional stand as a statement.
    // Exactly one value must follow each key, so what the file does not give is written as null
    // and its key stays.
    scene.hasFileVersion ? json.Whole(scene.fileVersion) : json.Null();
    json.Key("mesh_version");
    scene.hasMeshVersion ? json.Whole(scene.meshVersion) : json.Null();
    json.Key("master_scale");
    scene.hasMasterScale ? json.Real(scene.masterScale) : json.Null();
    json.Key("keyframer").Bool(scene.hasKeyframer);
    // The three facts under "writer" depend on the header alone. A scene can have a keyframer and
    // still get null here.
    if (scene.hasHeader) {
        json.Key("writer").Open('{').Key("revision").Whole(scene.revision);
        NameKeys(json, "scene_name", scene.sceneName);
        json.Key("animation_length").Whole(scene.animationLength).Close('}');
    } else {
        json.Key("writer").Null();
    }
    // A pair, first then last: frames 0 to 30 become [0, 30].
    json.Key("frames");
    if (scene.hasFrames)
        json.Open('[').Next().Whole(scene.firstFrame).Next().Whole(scene.lastFrame).Close(']');
    else
        json.Null();
    json.Key("current_frame");
    scene.hasCurrentFrame ? json.Whole(scene.currentFrame) : json.Null();
    JsonBox(json, "world_extents", scene.world);
    json.Key("counts").Open('{');
    json.Key("objects").Whole(static_cast<long long>(scene.objects.size()));
    json.Key("meshes").Whole(static_cast<long long>(counts.meshes));
    json.Key("lights").Whole(static_cast<long long>(counts.lights));
    json.Key("cameras").Whole(static_cast<long long>(counts.cameras));
    json.Key("empties").Whole(static_cast<long long>(counts.empties));
    json.Key("vertices").Whole(static_cast<long long>(counts.vertices));
    json.Key("faces").Whole(static_cast<long long>(counts.faces));
    json.Key("materials").Whole(static_cast<long long>(scene.materials.size()));
    json.Key("maps").Whole(static_cast<long long>(counts.maps));
    json.Key("maps_found").Whole(static_cast<long long>(counts.mapsFound));
    json.Key("nodes").Whole(static_cast<long long>(scene.nodes.size()));
    // Counts the problems kept and those left out: 100 kept and 20 left out give 120. In JSON
    // Lines this total is the only sign of the missing ones, found by comparing it with the number
    // of problem lines.
    json.Key("problems").Whole(static_cast<long long>(scene.problems.size() + scene.problemsLeftOut));
    json.Close('}');
}

// Writes the keys common to all kinds, then one nested object named after the kind. An EMPTY
// object matches no branch and ends after "whole", so "type" tells a reader which nested key to
// expect.
void JsonObject(CJson& json, const SceneObject& object)
{
    NameKeys(json, "name", object.name);
    json.Key("type").Utf8(SceneKindName(object.kind));
    json.Key("offset").Whole(object.offset);
    json.Key("whole").Bool(object.whole);
    if (object.kind == SceneObject::MESH) {
        const SceneMesh& mesh = object.mesh;
        json.Key("mesh").Open('{');
        json.Key("vertices").Whole(mesh.vertices).Key("faces").Whole(mesh.faces);
        json.Key("mapping_coordinates").Whole(mesh.mappingCoordinates);
        JsonBox(json, "local_extents", mesh.local);
        JsonBox(json, "world_extents", mesh.world);
        if (mesh.hasMatrix) {
            JsonMatrix(json, "matrix", mesh.matrix);
            json.Key("determinant").Real(mesh.determinant);
        } else {
            // The determinant belongs to the matrix, so without one both keys are null rather than
            // absent.
            json.Key("matrix").Null().Key("determinant").Null();
        }
        json.Key("smoothing_groups");
        // A mesh with a smoothing list and no bit set gives [], while a mesh with no list gives
        // null.
        if (mesh.hasSmoothing) {
            json.Open('[');
            // Groups are numbered from 1 and bits from 0: a word of 0x5 has bits 0 and 2 set and
            // gives [1, 3]. The shifted 1 is unsigned so that bit 31, group 32, can be tested.
            for (int group = 0; group < 32; ++group)
                if (mesh.smoothingGroups & (uint32_t{1} << group))
                    json.Next().Whole(group + 1);
            json.Close(']');
        } else {
            json.Null();
        }
        json.Key("faces_in_group_0").Whole(mesh.facesInGroupZero);
        json.Key("material_groups").Open('[');
        for (const SceneMaterialGroup& group : mesh.materialGroups) {
            json.Next().Open('{');
            NameKeys(json, "material", group.material);
            json.Key("faces").Whole(group.faces).Close('}');
        }
        json.Close(']');
        json.Key("faces_in_no_material").Whole(mesh.facesInNoMaterial);
        // Each of u and v is a pair of least and greatest, with "tiles" answered by the mesh
        // itself.
        json.Key("uv_range");
        if (mesh.uv.empty)
            json.Null();
        else
            json.Open('{').Key("u").Open('[').Next().Real(mesh.uv.min[0]).Next().Real(mesh.uv.max[0]).Close(']')
                .Key("v").Open('[').Next().Real(mesh.uv.min[1]).Next().Real(mesh.uv.max[1]).Close(']')
                .Key("tiles").Bool(mesh.UvTiles()).Close('}');
        json.Close('}');
    } else if (object.kind == SceneObject::LIGHT) {
        const SceneLight& light = object.light;
        json.Key("light").Open('{');
        json.Key("position").Reals(light.position, 3);
        json.Key("colour");
        light.hasColour ? json.Reals(light.colour, 3) : json.Null();
        // The scene holds the light as off, and the output turns it round.
        json.Key("on").Bool(!light.off);
        // A plain light has null here, so the presence of an object is what marks a spotlight. Its
        // target, hotspot, falloff and roll mean nothing for other lights.
        json.Key("spot");
        if (light.spot)
            json.Open('{').Key("target").Reals(light.target, 3).Key("hotspot").Real(light.hotspot)
                .Key("falloff").Real(light.falloff).Key("roll").Real(light.roll).Close('}');
        else
            json.Null();
        json.Key("attenuation");
        if (light.hasAttenuation)
            json.Open('{').Key("inner_range").Real(light.innerRange).Key("outer_range").Real(light.outerRange).Close('}');
        else
            json.Null();
        json.Key("multiplier");
        light.hasMultiplier ? json.Real(light.multiplier) : json.Null();
        json.Close('}');
    } else if (object.kind == SceneObject::CAMERA) {
        const SceneCamera& camera = object.camera;
        json.Key("camera").Open('{');
        json.Key("position").Reals(camera.position, 3).Key("target").Reals(camera.target, 3);
        json.Key("roll").Real(camera.roll).Key("lens").Real(camera.lens);
        // Asked of the camera's method, unlike the roll and lens beside it, which are written as
        // they are held.
        json.Key("field_of_view").Real(camera.FieldOfView());
        json.Key("ranges");
        if (camera.hasRanges)
            json.Open('{').Key("near").Real(camera.nearRange).Key("far").Real(camera.farRange).Close('}');
        else
            json.Null();
        json.Close('}');
    }
}

void JsonColour(CJson& json, const char* key, const SceneColour& colour)
{
    json.Key(key);
    // One colour may be held in several encodings, so the value is an array with one object for
    // each, in the order held. With none it is null rather than an empty array.
    if (colour.encodings == 0) {
        json.Null();
        return;
    }
    json.Open('[');
    for (int i = 0; i < colour.encodings; ++i)
        json.Next().Open('{').Key("rgb").Reals(colour.rgb[i], 3).Key("encoding").Utf8(colour.encoding[i]).Close('}');
    json.Close(']');
}

void JsonPercent(CJson& json, const char* key, const ScenePercent& percent)
{
    json.Key(key);
    // A percentage of 0 is written as a number; null is kept for one that is absent.
    percent.present ? json.Real(percent.percent) : json.Null();
}

void JsonMaterial(CJson& json, const SceneMaterial& material)
{
    NameKeys(json, "name", material.name);
    json.Key("offset").Whole(material.offset);
    json.Key("whole").Bool(material.whole);
    JsonColour(json, "ambient", material.ambient);
    JsonColour(json, "diffuse", material.diffuse);
    JsonColour(json, "specular", material.specular);
    JsonPercent(json, "shininess", material.shininess);
    JsonPercent(json, "shininess_strength", material.shininessStrength);
    JsonPercent(json, "transparency", material.transparency);
    JsonPercent(json, "transparency_falloff", material.transparencyFalloff);
    JsonPercent(json, "reflection_blur", material.reflectionBlur);
    JsonPercent(json, "self_illumination", material.selfIllumination);
    // The name may be a null pointer where the value has no word. An empty string stands in for
    // it, since a string_view cannot be built from null, and the number still tells the value.
    json.Key("shading");
    if (material.hasShading)
        json.Open('{').Key("value").Whole(material.shading).Key("name").Utf8(material.shadingName ? material.shadingName : "")
            .Close('}');
    else
        json.Null();
    json.Key("two_sided").Bool(material.twoSided);
    json.Key("maps").Open('[');
    for (const SceneMap& map : material.maps) {
        json.Next().Open('{');
        json.Key("kind").Utf8(map.kind).Key("id").Whole(map.id);
        NameKeys(json, "file_name", map.fileName);
        json.Key("amount");
        map.hasAmount ? json.Real(map.amount) : json.Null();
        json.Key("tiling");
        map.hasTiling ? json.Whole(map.tiling) : json.Null();
        json.Key("blur").Real(map.blur).Key("scale").Reals(map.scale, 2).Key("offset").Reals(map.offset, 2);
        json.Key("rotation").Real(map.rotation);
        // How the search for the map's picture ended. The key under "how" is for programs, and
        // "words" says the same for people.
        const TextureFound& found = map.found;
        json.Key("found").Open('{').Key("how").Utf8(TextureHowKey(found.how));
        json.Key("words").Utf8(TextureHowText(found.how));
        // The outcomes are compared by order: EXACT and what follows it in the enumeration count
        // as found and have a path, format and size. A new outcome must be placed on the right
        // side of EXACT, or it is written with the wrong keys.
        if (found.how >= TextureFound::EXACT) {
            json.Key("path").Utf8(found.path).Key("in_texture_path").Bool(found.inTexturePath);
            json.Key("format").Utf8(TextureFormatText(found.format));
            json.Key("width");
            // A negative width or height means it is not known. Each is judged alone, so one may
            // be null beside the other.
            found.width >= 0 ? json.Whole(found.width) : json.Null();
            json.Key("height");
            found.height >= 0 ? json.Whole(found.height) : json.Null();
        } else {
            json.Key("why").Utf8(found.why);
        }
        // The first bracket ends "found", the second the map.
        json.Close('}').Close('}');
    }
    json.Close(']');
}

void JsonTrack(CJson& json, const char* key, const SceneTrack& track)
{
    json.Key(key);
    // The number of keys in the track, or null where the node has no such track.
    track.present ? json.Whole(track.keys) : json.Null();
}

void JsonNode(CJson& json, const Scene& scene, const SceneNode& node)
{
    NameKeys(json, "name", node.name);
    json.Key("instance");
    // An empty instance name counts as none.
    node.instance.text.empty() ? json.Null() : json.Name(node.instance);
    json.Key("type").Utf8(SceneNodeKindName(node.kind)).Key("chunk").Whole(node.kind);
    json.Key("offset").Whole(node.offset).Key("whole").Bool(node.whole).Key("id").Whole(node.id);
    json.Key("object");
    // A negative index means no object. Others are used unchecked, so the node's indices must fit
    // this scene's lists; the same holds for the parent below.
    node.object >= 0 ? json.Name(scene.objects[static_cast<size_t>(node.object)].name) : json.Null();
    json.Key("parent");
    node.parent >= 0 ? json.Name(scene.nodes[static_cast<size_t>(node.parent)].name) : json.Null();
    // A parent named by an id that no node has shows here: "parent" is null while "parent_id"
    // holds the id and "parent_missing" is true.
    json.Key("parent_id");
    node.parentId >= 0 ? json.Whole(node.parentId) : json.Null();
    json.Key("parent_missing").Bool(node.parentMissing);
    json.Key("pivot").Reals(node.pivot, 3);
    json.Key("position").Reals(node.position, 3);
    // One rotation in two forms, an angle about an axis and a quaternion of four numbers.
    json.Key("rotation").Open('{').Key("angle").Real(node.rotationAngle).Key("axis").Reals(node.rotationAxis, 3)
        .Key("quaternion").Reals(node.rotation, 4).Close('}');
    json.Key("scale").Reals(node.scale, 3);
    json.Key("keys").Open('{');
    JsonTrack(json, "position", node.positionTrack);
    JsonTrack(json, "rotation", node.rotationTrack);
    JsonTrack(json, "scale", node.scaleTrack);
    json.Close('}');
    JsonMatrix(json, "world", node.world);
    json.Key("agrees_with_mesh");
    // Three states: negative is unknown and becomes null, 1 is true, and 0 is false.
    node.agreesWithMesh >= 0 ? json.Bool(node.agreesWithMesh == 1) : json.Null();
}

void JsonProblem(CJson& json, const SceneProblem& problem)
{
    json.Key("offset");
    // A negative offset marks a problem with no place in the file.
    problem.offset >= 0 ? json.Whole(problem.offset) : json.Null();
    json.Key("text").Ansi(problem.text);
}

// What opens each object: the format's version and the file.
void Head(CJson& json, const Scene& scene)
{
    // Leaves the object open, with two keys in it. The caller adds its own and must close the
    // bracket.
    json.Open('{').Key("format_version").Whole(SCENE_FORMAT_VERSION).Key("file").Utf8(scene.file);
}

} // namespace

// Builds each JSON text in memory and appends it when complete: a line at a time in JSON Lines,
// the whole file's object otherwise.
void PrintSceneJson(COutputBuffer& out, const Scene& scene, SceneJsonForm form)
{
    if (form == SCENE_JSON_LINES) {
        // Writes one whole line. The body adds keys to the object already open and must leave its
        // own brackets balanced, as the closing one is written here.
        auto line = [&](const char* kind, auto&& body) {
            CJson json;
            Head(json, scene);
            json.Key("kind").Utf8(kind);
            body(json);
            json.Close('}');
            out.Append(json.text);
            out.EndLine();
        };
        // The scene's line comes first, so a reader has the counts before the items they count.
        line("scene", [&](CJson& json) {
            json.Key("file_size");
            scene.fileSize >= 0 ? json.Whole(scene.fileSize) : json.Null();
            JsonSummary(json, scene);
        });
        for (const SceneObject& object : scene.objects)
            line("object", [&](CJson& json) { JsonObject(json, object); });
        for (const SceneMaterial& material : scene.materials)
            line("material", [&](CJson& json) { JsonMaterial(json, material); });
        for (const SceneNode& node : scene.nodes)
            line("node", [&](CJson& json) { JsonNode(json, scene, node); });
        for (const SceneProblem& problem : scene.problems)
            line("problem", [&](CJson& json) { JsonProblem(json, problem); });
        return;
    }
    CJson json;
    Head(json, scene);
    json.Key("file_size");
    scene.fileSize >= 0 ? json.Whole(scene.fileSize) : json.Null();
    json.Key("scene").Open('{');
    JsonSummary(json, scene);
    json.Close('}');
    json.Key("objects").Open('[');
    for (const SceneObject& object : scene.objects) {
        json.Next().Open('{');
        JsonObject(json, object);
        json.Close('}');
    }
    json.Close(']').Key("materials").Open('[');
    for (const SceneMaterial& material : scene.materials) {
        json.Next().Open('{');
        JsonMaterial(json, material);
        json.Close('}');
    }
    json.Close(']').Key("nodes").Open('[');
    for (const SceneNode& node : scene.nodes) {
        json.Next().Open('{');
        JsonNode(json, scene, node);
        json.Close('}');
    }
    json.Close(']').Key("problems").Open('[');
    for (const SceneProblem& problem : scene.problems) {
        json.Next().Open('{');
        JsonProblem(json, problem);
        json.Close('}');
    }
    // Given outside the array, so a reader sees when the list of problems is not complete.
    json.Close(']').Key("problems_left_out").Whole(static_cast<long long>(scene.problemsLeftOut));
    json.Close('}');
    out.Append(json.text);
    out.EndLine();
}
