/*
 * Prints a scene that was already read, as indented text for people or as JSON for programs; the
 * scene is only read here and not changed. PrintSceneText sends each finished line through
 * CTextScene, while PrintSceneJson builds its output in a CJson and appends the text once its last
 * bracket is closed. Both take their totals from CountScene and their words for kinds from the
 * same two functions, so a change there shows in both outputs. The JSON helpers write keys into an
 * object their caller has opened, which lets JSON Lines and the single object share them. Node
 * links are indices into the scene's own lists, with a negative one for no link.
 */
#include "dump/ScenePrinter.h"

#include "text/Escape.h"
#include "text/Numbers.h"

#include <cstdio>
#include <string>

namespace {

// The words are part of the JSON output, under "type", as well as of the text, so changing one
// changes what programs read. The switch has no default, which lets a compiler warn when a kind is
// added; the empty string after it is for a value outside the enumeration.
const char* KindName(SceneObject::Kind kind)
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
    return "";
}

// Maps a node's chunk id to its word. An id not listed gives an empty string: the text then shows
// "()" after the node's name, and the JSON an empty "type" beside the id itself under "chunk".
const char* NodeKindName(unsigned id)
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

// The numbers every form counts.
struct Counts {
    // Items are counted in size_t. The vertex and face sums are 64 bits wide, as they add up over
    // every object and could pass what one mesh's count can hold.
    size_t meshes = 0, lights = 0, cameras = 0, empties = 0, maps = 0, mapsFound = 0;
    uint64_t vertices = 0, faces = 0;
};

// Walks the objects and the materials once each. The nodes are not counted here, since their
// list's size is enough.
Counts CountScene(const Scene& scene)
{
    Counts counts;
    for (const SceneObject& object : scene.objects) {
        // A comparison adds 1 when true and 0 when false, so each object raises the one counter
        // that fits its kind.
        counts.meshes += object.kind == SceneObject::MESH;
        counts.lights += object.kind == SceneObject::LIGHT;
        counts.cameras += object.kind == SceneObject::CAMERA;
        counts.empties += object.kind == SceneObject::EMPTY;
        // Added for every kind of object without a test, so the totals rely on the mesh part of a
        // light, camera or empty object holding zero.
        counts.vertices += object.mesh.vertices;
        counts.faces += object.mesh.faces;
    }
    for (const SceneMaterial& material : scene.materials) {
        counts.maps += material.maps.size();
        // A map counts as found from EXACT upwards in the order of the outcomes. TextMap and
        // JsonMaterial make the same comparison, and the three must agree or the total will not
        // match the maps shown.
        for (const SceneMap& map : material.maps)
            counts.mapsFound += map.found.how >= TextureFound::EXACT;
    }
    return counts;
}

// --- text -----------------------------------------------------------------------------------

std::string Count(uint64_t count, const char* one, const char* more)
{
    // Only 1 takes the singular: "0 faces", "1 face", "2 faces". The caller gives both words, so
    // irregular ones such as "vertex" and "vertices" work.
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

std::string Float(float value)
{
    return FloatText(value);
}

// Joins n values in parentheses with commas between them. The default of 3 suits points, axes and
// colours; a map's scale and offset pass 2, as their arrays are read that far only.
std::string Vector(const float* v, int n = 3)
{
    std::string text = "(";
    for (int i = 0; i < n; ++i) {
        if (i)
            text += ", ";
        text += Float(v[i]);
    }
    return text + ")";
}

// A stored name for a terminal, quoted, and whether it was cut.
std::string Quoted(const SceneName& name)
{
    // Makes room for the longest form the escaped name can take, with 2 more for the quotes, and
    // then writes straight into the string. Nothing may resize it while p points inside.
    std::string text(DisplayRoom(name.text.size()) + 2, '\0');
    char* p = text.data();
    *p++ = '"';
    p = WriteDisplayText(p, name.text);
    *p++ = '"';
    // The name usually takes less than the room made for it; without this cut the unused zero
    // bytes would be printed as well.
    text.resize(static_cast<size_t>(p - text.data()));
    // The note stands outside the quotes, so it cannot be read as part of the name. A name of 80
    // bytes kept to 64 is followed by " (cut at 64 of its 80 bytes)".
    if (name.Cut())
        text += " (cut at " + std::to_string(name.text.size()) + " of its " + std::to_string(name.length) + " bytes)";
    return text;
}

// An empty box has no corners worth showing, so its min and max are not looked at.
std::string Box(const SceneBox& box)
{
    return box.empty ? std::string("none") : Vector(box.min) + " to " + Vector(box.max);
}

// Laid out on one line, for the mesh's matrix and for a node's place in the world.
std::string Matrix(const SceneMatrix& m)
{
    return "x axis " + Vector(m.axis[0]) + ", y axis " + Vector(m.axis[1]) + ", z axis " + Vector(m.axis[2]) +
           ", origin " + Vector(m.origin);
}

// Lists the groups whose bits are set, numbered from 1: 0x80000001 has bits 0 and 31 set and gives
// "1, 32". A word of 0 gives "none", which TextObject keeps apart from a mesh with no list at all.
std::string Groups(uint32_t word)
{
    std::string text;
    for (int group = 0; group < 32; ++group) {
        if (!(word & (uint32_t{1} << group)))
            continue;
        if (!text.empty())
            text += ", ";
        text += std::to_string(group + 1);
    }
    return text.empty() ? std::string("none") : text;
}

// Gives the text form its lines. It holds only a reference to the buffer, which must outlive it;
// PrintSceneText makes one for each scene.
class CTextScene {
public:
    explicit CTextScene(COutputBuffer& out) : m_out(out) {}

    // Each level of indent is two spaces, so 2 gives four. The indent must not be negative, as the
    // cast to size_t would turn it into a huge count. The text must hold no line break of its own,
    // since the line is ended here.
    void Line(int indent, const std::string& text)
    {
        m_out.Append(std::string(static_cast<size_t>(2 * indent), ' '));
        m_out.Append(text);
        m_out.EndLine();
    }

private:
    COutputBuffer& m_out;
};

std::string Colour(const char* what, const SceneColour& colour)
{
    // Entry 0 is read only after this test, as a colour with no encodings has nothing in it to
    // show.
    if (colour.encodings == 0)
        return std::string(what) + ": none";
    std::string text = std::string(what) + ": " + Vector(colour.rgb[0]) + " " + colour.encoding[0];
    // A second encoding follows on the same line after "; also". Entries past the second are not
    // looked at here.
    if (colour.encodings > 1)
        text += "; also " + Vector(colour.rgb[1]) + " " + colour.encoding[1];
    return text;
}

// Writes the map under its material: its kind and file name one level in, then the outcome of the
// search and the parameters one level deeper.
void TextMap(CTextScene& lines, const SceneMap& map)
{
    lines.Line(1, std::string(map.kind) + " map " + Quoted(map.fileName));
    const TextureFound& found = map.found;
    // From EXACT upwards a path, format and size exist to show. Below it, the outcome's words and
    // the reason are all there is.
    if (found.how >= TextureFound::EXACT) {
        std::string text = "found: " + PrintableName(found.path) + " (" + TextureHowText(found.how) +
                           (found.inTexturePath ? ", in the texture path" : "") + "): " +
                           TextureFormatText(found.format);
        // A negative size means unknown. The text needs both numbers to write "256 x 128 pixels"
        // and leaves the part out if either is missing, while the JSON form judges each alone.
        if (found.width >= 0 && found.height >= 0)
            text += ", " + std::to_string(found.width) + " x " + std::to_string(found.height) + " pixels";
        lines.Line(2, text);
    } else {
        lines.Line(2, std::string(TextureHowText(found.how)) + ": " + found.why);
    }
    // Each optional part ends with its own comma, and the blur, which is always written, comes
    // last to be joined, so no comma is left hanging.
    std::string parameters;
    if (map.hasAmount)
        parameters += "amount " + Float(map.amount) + "%, ";
    if (map.hasTiling) {
        // Sixteen bytes are enough: "0x", at most eight digits of a 32-bit value and the ending
        // zero take eleven. A tiling word of 16 is shown as "0x0010", while the JSON form writes
        // it in decimal.
        char word[16];
        std::snprintf(word, sizeof word, "0x%04x", map.tiling);
        parameters += std::string("tiling ") + word + ", ";
    }
    parameters += "blur " + Float(map.blur) + ", scale " + Vector(map.scale, 2) + ", offset " + Vector(map.offset, 2) +
                  ", rotation " + Float(map.rotation);
    lines.Line(2, parameters);
}

// The first line suits every kind; the branches below add what the kind has. An EMPTY object has
// no branch and gets that one line.
void TextObject(CTextScene& lines, const SceneObject& object)
{
    lines.Line(0, "object " + Quoted(object.name) + ": " + KindName(object.kind) + (object.whole ? "" : " (damaged)"));
    if (object.kind == SceneObject::MESH) {
        const SceneMesh& mesh = object.mesh;
        lines.Line(1, "vertices " + std::to_string(mesh.vertices) + ", faces " + std::to_string(mesh.faces) +
                          ", mapping coordinates " + std::to_string(mesh.mappingCoordinates));
        lines.Line(1, "extents local: " + Box(mesh.local));
        lines.Line(1, "extents world: " + Box(mesh.world));
        // A negative determinant means that the axes are mirrored, so -1 is followed by
        // "(mirrored)", while 0 and above get no remark.
        if (mesh.hasMatrix)
            lines.Line(1, "matrix: " + Matrix(mesh.matrix) + "; determinant " + Float(mesh.determinant) +
                              (mesh.determinant < 0 ? " (mirrored)" : ""));
        else
            lines.Line(1, "matrix: none");
        // "no list" means the mesh has no smoothing data, and "none" from Groups means it has a
        // list in which no bit is set.
        lines.Line(1, std::string("smoothing groups: ") + (mesh.hasSmoothing ? Groups(mesh.smoothingGroups) : "no list") +
                          "; faces in group 0: " + std::to_string(mesh.facesInGroupZero));
        for (const SceneMaterialGroup& group : mesh.materialGroups)
            lines.Line(1, "material " + Quoted(group.material) + ": " + Count(group.faces, "face", "faces"));
        lines.Line(1, "faces in no material: " + std::to_string(mesh.facesInNoMaterial));
        // Without mapping coordinates to measure, the range is empty and the line is left out,
        // where the JSON form writes null.
        if (!mesh.uv.empty)
            lines.Line(1, "mapping: u " + Float(mesh.uv.min[0]) + " to " + Float(mesh.uv.max[0]) + ", v " +
                              Float(mesh.uv.min[1]) + " to " + Float(mesh.uv.max[1]) +
                              (mesh.UvTiles() ? " (tiles past 0..1)" : ""));
    } else if (object.kind == SceneObject::LIGHT) {
        const SceneLight& light = object.light;
        // The string is made first so that the plus signs join text; between two plain literals
        // they would not compile. The colour is part of this line only where the light has one.
        lines.Line(1, std::string(light.spot ? "spotlight" : "light") + ", " + (light.off ? "off" : "on") +
                          ": position " + Vector(light.position) +
                          (light.hasColour ? ", colour " + Vector(light.colour) : std::string()));
        // The target, hotspot, falloff and roll are used for spotlights only, so other lights do
        // not show them.
        if (light.spot)
            lines.Line(1, "target " + Vector(light.target) + ", hotspot " + Float(light.hotspot) + ", falloff " +
                              Float(light.falloff) + ", roll " + Float(light.roll));
        if (light.hasAttenuation)
            lines.Line(1, "attenuation: inner range " + Float(light.innerRange) + ", outer range " +
                              Float(light.outerRange));
        if (light.hasMultiplier)
            lines.Line(1, "multiplier " + Float(light.multiplier));
    } else if (object.kind == SceneObject::CAMERA) {
        const SceneCamera& camera = object.camera;
        lines.Line(1, "position " + Vector(camera.position) + ", target " + Vector(camera.target) + ", roll " +
                          Float(camera.roll));
        // The lens is shown as held, and the angle is worked out by the camera's own method.
        lines.Line(1, "lens " + Float(camera.lens) + " mm: field of view " + Float(camera.FieldOfView()) + " degrees");
        if (camera.hasRanges)
            lines.Line(1, "ranges: near " + Float(camera.nearRange) + ", far " + Float(camera.farRange));
    }
}

std::string Percent(const char* what, const ScenePercent& percent)
{
    // An absent percentage gives an empty string, which TextMaterial takes as the sign to skip it.
    // One that is present with a value of 0 is still shown.
    return percent.present ? std::string(what) + " " + Float(percent.percent) + "%" : std::string();
}

void TextMaterial(CTextScene& lines, const SceneMaterial& material)
{
    lines.Line(0, "material " + Quoted(material.name) + (material.whole ? "" : " (damaged)"));
    lines.Line(1, Colour("ambient", material.ambient));
    lines.Line(1, Colour("diffuse", material.diffuse));
    lines.Line(1, Colour("specular", material.specular));
    // The six percentages share one line, joined with commas only between those present. If none
    // is present, no line is written.
    std::string percents;
    // The list of strings is a temporary that lives until the loop ends, so holding each part by
    // reference is sound.
    for (const std::string& part :
         {Percent("shininess", material.shininess), Percent("shininess strength", material.shininessStrength),
          Percent("transparency", material.transparency), Percent("transparency falloff", material.transparencyFalloff),
          Percent("reflection blur", material.reflectionBlur), Percent("self-illumination", material.selfIllumination)}) {
        if (part.empty())
            continue;
        percents += (percents.empty() ? "" : ", ") + part;
    }
    if (!percents.empty())
        lines.Line(1, percents);
    // The number is always given for a material with shading, and its name only where there is
    // one, since the pointer may be null. The sides are told in either case, so the line is never
    // empty.
    std::string shading = "shading ";
    shading += material.hasShading ? std::to_string(material.shading) +
                                         (material.shadingName ? std::string(" (") + material.shadingName + ")" : "")
                                   : std::string("none");
    shading += material.twoSided ? ", two-sided" : ", one-sided";
    lines.Line(1, shading);
    for (const SceneMap& map : material.maps)
        TextMap(lines, map);
}

std::string Track(const SceneTrack& track)
{
    // The answer starts with a space because TextNode puts it straight after the value it belongs
    // to: the position, the rotation or the scale.
    if (!track.present)
        return " (no track)";
    return " (" + std::to_string(track.keys) + (track.keys == 1 ? " key)" : " keys)");
}

// Takes the whole scene, not the node alone, because the object and the parent are held as indices
// into its lists.
void TextNode(CTextScene& lines, const Scene& scene, size_t index)
{
    const SceneNode& node = scene.nodes[index];
    std::string head = "node " + std::to_string(node.id) + " " + Quoted(node.name);
    if (!node.instance.text.empty())
        head += " instance " + Quoted(node.instance);
    // The node's kind is in parentheses, and damage is added only when the node was not read
    // whole.
    head += std::string(" (") + NodeKindName(node.kind) + ")" + (node.whole ? "" : " (damaged)");
    lines.Line(0, head);
    std::string links = "object ";
    // A negative index means that the node has no object. Any other is used without a range check,
    // so it must have been set against this same scene.
    links += node.object >= 0 ? Quoted(scene.objects[static_cast<size_t>(node.object)].name) : std::string("none");
    links += ", parent ";
    // Three cases are told apart: a parent that was found is named, one whose id matches no node
    // is shown by that id, and otherwise there is none. The order matters, as the missing flag is
    // asked only when no index was set.
    if (node.parent >= 0)
        links += Quoted(scene.nodes[static_cast<size_t>(node.parent)].name);
    else if (node.parentMissing)
        links += std::to_string(node.parentId) + ", which no node has";
    else
        links += "none";
    lines.Line(1, links);
    lines.Line(1, "pivot " + Vector(node.pivot));
    // The position, rotation and scale are each followed by the number of keys in their track, so
    // a reader can tell a still node from a moving one.
    lines.Line(1, "frame 0: position " + Vector(node.position) + Track(node.positionTrack) + ", rotation " +
                      Float(node.rotationAngle) + " about " + Vector(node.rotationAxis) + Track(node.rotationTrack) +
                      ", scale " + Vector(node.scale) + Track(node.scaleTrack));
    lines.Line(1, "world at frame 0: " + Matrix(node.world));
    // A negative value means that no comparison was made, and then nothing is said. Zero is a
    // difference, not a lack of an answer.
    if (node.agreesWithMesh >= 0)
        lines.Line(1, node.agreesWithMesh ? "with the pivot taken off, it agrees with the mesh's matrix"
                                          : "with the pivot taken off, it differs from the mesh's matrix");
}

// --- JSON ------------------------------------------------------------------------------------

class CJson {
public:
    // Starts with no comma due, for text that begins with an opening bracket.
    CJson() = default;
    // Goes on after what start holds, which ends inside an object with a key in it.
    explicit CJson(std::string start) : text(std::move(start)), m_comma(true) {}

    // The output itself, open to the caller, who appends it to the buffer once the brackets are
    // balanced. Head hands it on while its object is still open.
    std::string text;

    // Puts the comma before itself when something came before it in the object, then clears the
    // flag so that the value following gets none. The key is not escaped, so it must be a plain
    // word without quotes or backslashes.
    CJson& Key(const char* key)
    {
        if (m_comma)
            text += ", ";
        text += '"';
        text += key;
        text += "\": ";
        m_comma = false;
        return *this;
    }
    // Nothing stands in the new object or array yet, so its first key or element gets no comma.
    CJson& Open(char bracket)
    {
        text += bracket;
        m_comma = false;
        return *this;
    }
    // Once closed, the object or array is itself a finished value in what surrounds it, so a comma
    // is due before whatever follows. The bracket is not checked against the one opened.
    CJson& Close(char bracket)
    {
        text += bracket;
        m_comma = true;
        return *this;
    }
    // Before an element of an array.
    CJson& Next()
    {
        // Values do not write commas themselves, so each element needs this call first.
        // Open('[').Next().Whole(1).Next().Whole(2).Close(']') gives "[1, 2]": the first Next
        // finds the flag clear, and the second finds it set by Whole.
        if (m_comma)
            text += ", ";
        m_comma = false;
        return *this;
    }
    CJson& Number(double value)
    {
        char buffer[32];
        const int n = std::snprintf(buffer, sizeof buffer, "%.17g", value);
        text.append(buffer, static_cast<size_t>(n));
        m_comma = true;
        return *this;
    }
    CJson& Whole(long long value)
    {
        // Like each of the value calls, it sets the flag, so that the next key or element is
        // parted from it.
        text += std::to_string(value);
        m_comma = true;
        return *this;
    }
    CJson& Real(float value)
    {
        char buffer[FLOAT_ROOM + 2];
        // WriteJsonFloat returns the end of what it wrote, and that length is what is appended, so
        // the buffer needs no ending zero.
        text.append(buffer, static_cast<size_t>(WriteJsonFloat(buffer, value) - buffer));
        m_comma = true;
        return *this;
    }
    CJson& Reals(const float* values, int n)
    {
        // Goes through Open, Next and Close rather than adding the brackets directly, which keeps
        // the comma flag right. The array must hold n values; an n of 0 gives "[]".
        Open('[');
        for (int i = 0; i < n; ++i)
            Next().Real(values[i]);
        return Close(']');
    }
    CJson& Bool(bool value)
    {
        text += value ? "true" : "false";
        m_comma = true;
        return *this;
    }
    CJson& Null()
    {
        text += "null";
        m_comma = true;
        return *this;
    }
    // For names stored in the scene and for problem texts. The program's own words, the scene's
    // file name and texture paths go through Utf8 instead, and the wrong choice would garble bytes
    // outside ASCII.
    CJson& Ansi(std::string_view value)
    {
        AppendJsonAnsi(text, value);
        m_comma = true;
        return *this;
    }
    CJson& Utf8(std::string_view value)
    {
        AppendJsonUtf8(text, value);
        m_comma = true;
        return *this;
    }
    // Writes only what was kept of the name. NameKeys is the one to use where a cut name should
    // also tell its whole length.
    CJson& Name(const SceneName& name)
    {
        Ansi(name.text);
        return *this;
    }

private:
    // True when a finished value stands before the current point at the same level, so that the
    // next key or element must start with a comma.
    bool m_comma = false;
};

// A name's key and, where it was cut, its whole length beside it.
void NameKeys(CJson& json, const char* key, const SceneName& name)
{
    json.Key(key).Name(name);
    // A name of 80 bytes cut under the key "material" gets "material_length": 80 beside it. The
    // key appears for cut names only.
    if (name.Cut()) {
        std::string lengthKey = std::string(key) + "_length";
        json.Key(lengthKey.c_str()).Whole(static_cast<long long>(name.length));
    }
}

void JsonBox(CJson& json, const char* key, const SceneBox& box)
{
    json.Key(key);
    // Null tells a reader that there is nothing to measure, which numbers in min and max could
    // not.
    if (box.empty) {
        json.Null();
        return;
    }
    json.Open('{').Key("min").Reals(box.min, 3).Key("max").Reals(box.max, 3).Close('}');
}

void JsonMatrix(CJson& json, const char* key, const SceneMatrix& m)
{
    json.Key(key).Open('{');
    json.Key("x_axis").Reals(m.axis[0], 3).Key("y_axis").Reals(m.axis[1], 3).Key("z_axis").Reals(m.axis[2], 3);
    json.Key("origin").Reals(m.origin, 3).Close('}');
}

// Adds its keys to an object already open, the scene's line or the nested "scene", and closes only
// what it opened itself.
void JsonSummary(CJson& json, const Scene& scene)
{
    const Counts counts = CountScene(scene);
    json.Key("damaged").Bool(scene.damaged);
    json.Key("file_version");
    // The conditional is used as a statement, since both branches return the same CJson&. The key
    // is written beforehand and one value must follow it, so a missing fact is null.
    scene.hasFileVersion ? json.Whole(scene.fileVersion) : json.Null();
    json.Key("mesh_version");
    scene.hasMeshVersion ? json.Whole(scene.meshVersion) : json.Null();
    json.Key("master_scale");
    scene.hasMasterScale ? json.Real(scene.masterScale) : json.Null();
    json.Key("keyframer").Bool(scene.hasKeyframer);
    // A keyframer without a header gives "keyframer": true and "writer": null.
    if (scene.hasHeader) {
        json.Key("writer").Open('{').Key("revision").Whole(scene.revision);
        NameKeys(json, "scene_name", scene.sceneName);
        json.Key("animation_length").Whole(scene.animationLength).Close('}');
    } else {
        json.Key("writer").Null();
    }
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
    // The kept problems and those left out together, so 100 and 20 give 120. JSON Lines has no
    // other mention of those left out.
    json.Key("problems").Whole(static_cast<long long>(scene.problems.size() + scene.problemsLeftOut));
    json.Close('}');
}

// The nested object is named "mesh", "light" or "camera" after the kind, and an EMPTY object has
// none of them.
void JsonObject(CJson& json, const SceneObject& object)
{
    NameKeys(json, "name", object.name);
    json.Key("type").Utf8(KindName(object.kind));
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
            // Both keys stay and are null, as a determinant without its matrix has no meaning.
            json.Key("matrix").Null().Key("determinant").Null();
        }
        json.Key("smoothing_groups");
        // An empty array says that the list has no group set, and null that there is no list.
        if (mesh.hasSmoothing) {
            json.Open('[');
            // Bit 0 is group 1, as in Groups above, so a word of 0x6 gives [2, 3].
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
        // Held as off and written as on, so the value is reversed.
        json.Key("on").Bool(!light.off);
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
    // Null for no colour, otherwise an array even for a single encoding, so a reader need not
    // handle a bare object.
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
    // Null means absent, which keeps it apart from a percentage of 0.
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
    // The name may be null, and an empty string is written in its place, because Utf8 takes a
    // string_view and that must not be built from a null pointer.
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
        const TextureFound& found = map.found;
        json.Key("found").Open('{').Key("how").Utf8(TextureHowKey(found.how));
        json.Key("words").Utf8(TextureHowText(found.how));
        // Which keys follow depends on the outcome: path, format and size for a found picture, and
        // "why" for the others. This relies on the order of the enumeration around EXACT.
        if (found.how >= TextureFound::EXACT) {
            json.Key("path").Utf8(found.path).Key("in_texture_path").Bool(found.inTexturePath);
            json.Key("format").Utf8(TextureFormatText(found.format));
            json.Key("width");
            found.width >= 0 ? json.Whole(found.width) : json.Null();
            json.Key("height");
            found.height >= 0 ? json.Whole(found.height) : json.Null();
        } else {
            json.Key("why").Utf8(found.why);
        }
        // Ends "found" and then the map itself.
        json.Close('}').Close('}');
    }
    json.Close(']');
}

void JsonTrack(CJson& json, const char* key, const SceneTrack& track)
{
    json.Key(key);
    track.present ? json.Whole(track.keys) : json.Null();
}

void JsonNode(CJson& json, const Scene& scene, const SceneNode& node)
{
    NameKeys(json, "name", node.name);
    json.Key("instance");
    node.instance.text.empty() ? json.Null() : json.Name(node.instance);
    json.Key("type").Utf8(NodeKindName(node.kind)).Key("chunk").Whole(node.kind);
    json.Key("offset").Whole(node.offset).Key("whole").Bool(node.whole).Key("id").Whole(node.id);
    json.Key("object");
    // The name is looked up by index so that the line can be read alone, without the list of
    // objects.
    node.object >= 0 ? json.Name(scene.objects[static_cast<size_t>(node.object)].name) : json.Null();
    json.Key("parent");
    node.parent >= 0 ? json.Name(scene.nodes[static_cast<size_t>(node.parent)].name) : json.Null();
    // Written apart from the parent's name, so that an id which no node has is still shown, with
    // "parent" null and "parent_missing" true.
    json.Key("parent_id");
    node.parentId >= 0 ? json.Whole(node.parentId) : json.Null();
    json.Key("parent_missing").Bool(node.parentMissing);
    json.Key("pivot").Reals(node.pivot, 3);
    json.Key("position").Reals(node.position, 3);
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
    // Null where no comparison was made, otherwise whether the value is 1.
    node.agreesWithMesh >= 0 ? json.Bool(node.agreesWithMesh == 1) : json.Null();
}

void JsonProblem(CJson& json, const SceneProblem& problem)
{
    json.Key("offset");
    // A problem that belongs to no place in the file has a negative offset.
    problem.offset >= 0 ? json.Whole(problem.offset) : json.Null();
    json.Key("text").Ansi(problem.text);
}

std::string Head(const Scene& scene)
{
    // The text returned is unfinished on purpose: its object is open and has two keys. It must be
    // continued by a CJson built on it, whose constructor sets the comma flag that this one's text
    // cannot carry.
    CJson json;
    json.Open('{').Key("format_version").Whole(SCENE_FORMAT_VERSION).Key("file").Utf8(scene.file);
    return json.text;
}

} // namespace

void PrintSceneText(COutputBuffer& out, const Scene& scene)
{
    CTextScene lines(out);
    const Counts counts = CountScene(scene);
    lines.Line(0, "scene " + PrintableName(scene.file) + (scene.damaged ? " (damaged)" : ""));
    // Each version known ends with a comma, and the master scale, or the lack of it, closes the
    // line, so it is never empty or left with a comma at the end.
    std::string versions;
    if (scene.hasFileVersion)
        versions += "file version " + std::to_string(scene.fileVersion) + ", ";
    if (scene.hasMeshVersion)
        versions += "mesh version " + std::to_string(scene.meshVersion) + ", ";
    versions += scene.hasMasterScale ? "master scale " + Float(scene.masterScale) : std::string("no master scale");
    lines.Line(1, versions);
    // The header is asked first because it has the details. A keyframer without one is told apart
    // from no keyframer at all.
    if (scene.hasHeader)
        lines.Line(1, "written by: keyframer revision " + std::to_string(scene.revision) + ", scene " +
                          Quoted(scene.sceneName) + ", animation length " + std::to_string(scene.animationLength));
    else if (scene.hasKeyframer)
        lines.Line(1, "written by: the keyframer does not say");
    else
        lines.Line(1, "no keyframer");
    // The line is written if either fact is known, and the comma only if both are: "frames 0 to
    // 30, current frame 5", or just "current frame 5".
    if (scene.hasFrames || scene.hasCurrentFrame) {
        std::string frames;
        if (scene.hasFrames)
            frames += "frames " + std::to_string(scene.firstFrame) + " to " + std::to_string(scene.lastFrame);
        if (scene.hasCurrentFrame)
            frames += (frames.empty() ? "" : ", ") + std::string("current frame ") + std::to_string(scene.currentFrame);
        lines.Line(1, frames);
    }
    // Objects are broken down by kind in parentheses, and the maps are followed by how many were
    // found. The "empty" count uses one word for both forms.
    lines.Line(1, Count(scene.objects.size(), "object", "objects") + " (" + Count(counts.meshes, "mesh", "meshes") +
                      ", " + Count(counts.lights, "light", "lights") + ", " + Count(counts.cameras, "camera", "cameras") +
                      ", " + Count(counts.empties, "empty", "empty") + "), " +
                      Count(scene.materials.size(), "material", "materials") + ", " + Count(counts.maps, "map", "maps") +
                      " (" + std::to_string(counts.mapsFound) + " found), " + Count(scene.nodes.size(), "node", "nodes"));
    lines.Line(1, Count(counts.vertices, "vertex", "vertices") + ", " + Count(counts.faces, "face", "faces"));
    lines.Line(1, "world extents: " + Box(scene.world));
    for (const SceneObject& object : scene.objects)
        TextObject(lines, object);
    for (const SceneMaterial& material : scene.materials)
        TextMaterial(lines, material);
    for (size_t i = 0; i < scene.nodes.size(); ++i)
        TextNode(lines, scene, i);
    if (!scene.problems.empty()) {
        lines.Line(0, "could not use:");
        for (const SceneProblem& problem : scene.problems) {
            std::string text;
            // The comma operator keeps both steps under the one test, so the colon appears only
            // after an offset. The cast to unsigned is sound because the value was just found not
            // negative.
            if (problem.offset >= 0)
                AppendOffset(text, static_cast<uint64_t>(problem.offset)), text += ": ";
            // Done as in Quoted, without the quotes: room for the longest escaped form first, then
            // a cut to what was written.
            std::string shown(DisplayRoom(problem.text.size()), '\0');
            shown.resize(static_cast<size_t>(WriteDisplayText(shown.data(), problem.text) - shown.data()));
            lines.Line(1, text + shown);
        }
        if (scene.problemsLeftOut)
            lines.Line(1, "and " + std::to_string(scene.problemsLeftOut) + " more");
    }
}

void PrintSceneJson(COutputBuffer& out, const Scene& scene, SceneJsonForm form)
{
    // Built once and reused, since the version and the file are the same on every line.
    const std::string head = Head(scene);
    if (form == SCENE_JSON_LINES) {
        // Each call copies head into a new CJson, so nothing carries over from the line before.
        // The body adds keys to the open object and must not close it.
        auto line = [&](const char* kind, auto&& body) {
            CJson json(head);
            json.Key("kind").Utf8(kind);
            body(json);
            json.Close('}');
            out.Append(json.text);
            out.EndLine();
        };
        // The file's size and the summary come first, directly in this line's object and not under
        // a "scene" key as in the single object.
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
    // The whole scene is gathered in this one string before it goes out, so memory grows with the
    // scene here, where JSON Lines holds one line at a time.
    CJson json(head);
    json.Key("file_size");
    scene.fileSize >= 0 ? json.Whole(scene.fileSize) : json.Null();
    json.Key("scene").Open('{');
    JsonSummary(json, scene);
    json.Close('}');
    json.Key("objects").Open('[');
    for (const SceneObject& object : scene.objects) {
        // Next puts the comma between objects and Open clears the flag, so the first key inside
        // starts clean. The lists below follow the same pattern.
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
    // Stands beside the array, so that a reader knows when the list above is not complete.
    json.Close(']').Key("problems_left_out").Whole(static_cast<long long>(scene.problemsLeftOut));
    json.Close('}');
    out.Append(json.text);
    out.EndLine();
}
