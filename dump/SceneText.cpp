// kivrel-dump --scene's text form: a block for the scene, then one for each object, material and
// node, and what could not be used.
#include "dump/ScenePrinter.h"
#include "dump/SceneWords.h"

#include "text/Escape.h"
#include "text/Numbers.h"

#include <cstdio>
#include <string>

namespace {

// Both word forms are passed in whole because some plurals aren't made with an s, such as vertex
// and vertices. Only a count of exactly 1 takes the first form, so 0 gives "0 faces".
std::string Count(uint64_t count, const char* one, const char* more)
{
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

std::string Float(float value)
{
    return FloatText(value);
}

// Reads n floats starting at v, so the caller must pass an array at least that long. The default
// suits positions, axes and colours; TextMap passes 2 for a map's scale and offset.
std::string Vector(const float* v, int n = 3)
{
    std::string text = "(";
    for (int i = 0; i < n; ++i) {
        // The separator goes before every element but the first, so three values give two commas
        // and n of 0 would give "()".
        if (i)
            text += ", ";
        text += Float(v[i]);
    }
    return text + ")";
}

// A stored name for a terminal, quoted, and whether it was cut.
std::string Quoted(const SceneName& name)
{
    // WriteDisplayText gets a bare pointer and no limit, so the buffer must be sized beforehand.
    // DisplayRoom gives the room for the name and the 2 is for the quotes; drop it and the closing
    // quote could land past the end.
    std::string text(DisplayRoom(name.text.size()) + 2, '\0');
    char* p = text.data();
    *p++ = '"';
    p = WriteDisplayText(p, name.text);
    *p++ = '"';
    // The string was made as large as might be needed. Cutting it back to where p stopped removes
    // the unused zero bytes, which would otherwise be printed.
    text.resize(static_cast<size_t>(p - text.data()));
    // The note is added after the resize and stands outside the quotes, so it can't be taken for
    // part of the name. It gives the bytes kept, then the length recorded for the full name.
    if (name.Cut())
        text += " (cut at " + std::to_string(name.text.size()) + " of its " + std::to_string(name.length) + " bytes)";
    return text;
}

std::string Box(const SceneBox& box)
{
    // An empty box has no extents worth showing, so its min and max are not read at all.
    return box.empty ? std::string("none") : Vector(box.min) + " to " + Vector(box.max);
}

std::string Matrix(const SceneMatrix& m)
{
    return "x axis " + Vector(m.axis[0]) + ", y axis " + Vector(m.axis[1]) + ", z axis " + Vector(m.axis[2]) +
           ", origin " + Vector(m.origin);
}

// Lists the set bits of a smoothing word, numbered from 1: bit 0 is group 1 and bit 31 is group
// 32. A word of 0x5 has bits 0 and 2 set and gives "1, 3"; a word of 0 gives "none".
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

// Every line of the text form goes out through here, so indentation and line ends are decided in
// one place. It keeps a reference to the buffer, which must outlive it.
class CTextScene {
public:
    explicit CTextScene(COutputBuffer& out) : m_out(out) {}

    void Line(int indent, const std::string& text)
    {
        // Each level is two spaces. The indent must not be negative, since the cast to size_t
        // would turn it into a huge length.
        m_out.Append(std::string(static_cast<size_t>(2 * indent), ' '));
        m_out.Append(text);
        m_out.EndLine();
    }

private:
    COutputBuffer& m_out;
};

// A colour may be stored in more than one encoding. The first is the main value and a second
// follows after "also"; entries past the count are not read, so a colour with none of them prints
// "none".
std::string Colour(const char* what, const SceneColour& colour)
{
    if (colour.encodings == 0)
        return std::string(what) + ": none";
    std::string text = std::string(what) + ": " + Vector(colour.rgb[0]) + " " + colour.encoding[0];
    if (colour.encodings > 1)
        text += "; also " + Vector(colour.rgb[1]) + " " + colour.encoding[1];
    return text;
}

void TextMap(CTextScene& lines, const SceneMap& map)
{
    lines.Line(1, std::string(map.kind) + " map " + Quoted(map.fileName));
    const TextureFound& found = map.found;
    // The test relies on the order of the enumerators: EXACT and everything after it counts as a
    // file found, everything before it as a failure with a reason in why. A new value must be put
    // on the right side of EXACT.
    if (found.how >= TextureFound::EXACT) {
        std::string text = "found: " + PrintableName(found.path) + " (" + TextureHowText(found.how) +
                           (found.inTexturePath ? ", in the texture path" : "") + "): " +
                           TextureFormatText(found.format);
        // A negative width or height means the size isn't known, and then the line ends after the
        // format.
        if (found.width >= 0 && found.height >= 0)
            text += ", " + std::to_string(found.width) + " x " + std::to_string(found.height) + " pixels";
        lines.Line(2, text);
    } else {
        lines.Line(2, std::string(TextureHowText(found.how)) + ": " + found.why);
    }
    std::string parameters;
    if (map.hasAmount)
        parameters += "amount " + Float(map.amount) + "%, ";
    if (map.hasTiling) {
        // 16 bytes are enough for any 32-bit value: "0x", at most eight digits and the terminating
        // zero make 11.
        char word[16];
        std::snprintf(word, sizeof word, "0x%04x", map.tiling);
        parameters += std::string("tiling ") + word + ", ";
    }
    // Blur, scale, offset and rotation are printed for every map. That is why the optional parts
    // above can each end in ", " without leaving a stray comma at the end of the line.
    parameters += "blur " + Float(map.blur) + ", scale " + Vector(map.scale, 2) + ", offset " + Vector(map.offset, 2) +
                  ", rotation " + Float(map.rotation);
    lines.Line(2, parameters);
}

// The first line is the same for every kind of object, and only the part of the object that
// matches its kind is read after that. An object of another kind gets the first line alone.
void TextObject(CTextScene& lines, const SceneObject& object)
{
    lines.Line(0, "object " + Quoted(object.name) + ": " + SceneKindName(object.kind) + (object.whole ? "" : " (damaged)"));
    if (object.kind == SceneObject::MESH) {
        const SceneMesh& mesh = object.mesh;
        lines.Line(1, "vertices " + std::to_string(mesh.vertices) + ", faces " + std::to_string(mesh.faces) +
                          ", mapping coordinates " + std::to_string(mesh.mappingCoordinates));
        lines.Line(1, "extents local: " + Box(mesh.local));
        lines.Line(1, "extents world: " + Box(mesh.world));
        // A negative determinant means the matrix turns the axes from one handedness to the other,
        // which is what "mirrored" reports.
        if (mesh.hasMatrix)
            lines.Line(1, "matrix: " + Matrix(mesh.matrix) + "; determinant " + Float(mesh.determinant) +
                              (mesh.determinant < 0 ? " (mirrored)" : ""));
        else
            lines.Line(1, "matrix: none");
        // "no list" and "none" differ: the first means the mesh has no smoothing data, the second
        // that it has a list but no group bit is set in it. Faces in group 0 have no bit in the
        // word, so they are counted apart.
        lines.Line(1, std::string("smoothing groups: ") + (mesh.hasSmoothing ? Groups(mesh.smoothingGroups) : "no list") +
                          "; faces in group 0: " + std::to_string(mesh.facesInGroupZero));
        for (const SceneMaterialGroup& group : mesh.materialGroups)
            lines.Line(1, "material " + Quoted(group.material) + ": " + Count(group.faces, "face", "faces"));
        lines.Line(1, "faces in no material: " + std::to_string(mesh.facesInNoMaterial));
        // With an empty box there is no range to give, so the line is left out rather than printed
        // as "none" as the extents are.
        if (!mesh.uv.empty)
            lines.Line(1, "mapping: u " + Float(mesh.uv.min[0]) + " to " + Float(mesh.uv.max[0]) + ", v " +
                              Float(mesh.uv.min[1]) + " to " + Float(mesh.uv.max[1]) +
                              (mesh.UvTiles() ? " (tiles past 0..1)" : ""));
    } else if (object.kind == SceneObject::LIGHT) {
        const SceneLight& light = object.light;
        lines.Line(1, std::string(light.spot ? "spotlight" : "light") + ", " + (light.off ? "off" : "on") +
                          ": position " + Vector(light.position) +
                          (light.hasColour ? ", colour " + Vector(light.colour) : std::string()));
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
        lines.Line(1, "lens " + Float(camera.lens) + " mm: field of view " + Float(camera.FieldOfView()) + " degrees");
        if (camera.hasRanges)
            lines.Line(1, "ranges: near " + Float(camera.nearRange) + ", far " + Float(camera.farRange));
    }
}

// Gives an empty string for a value the material doesn't have, which TextMaterial takes as the
// sign to skip it. A stored 0 is still printed, as it counts as present.
std::string Percent(const char* what, const ScenePercent& percent)
{
    return percent.present ? std::string(what) + " " + Float(percent.percent) + "%" : std::string();
}

void TextMaterial(CTextScene& lines, const SceneMaterial& material)
{
    lines.Line(0, "material " + Quoted(material.name) + (material.whole ? "" : " (damaged)"));
    lines.Line(1, Colour("ambient", material.ambient));
    lines.Line(1, Colour("diffuse", material.diffuse));
    lines.Line(1, Colour("specular", material.specular));
    std::string percents;
    for (const std::string& part :
         {Percent("shininess", material.shininess), Percent("shininess strength", material.shininessStrength),
          Percent("transparency", material.transparency), Percent("transparency falloff", material.transparencyFalloff),
          Percent("reflection blur", material.reflectionBlur), Percent("self-illumination", material.selfIllumination)}) {
        if (part.empty())
            continue;
        // The separator depends on what has been gathered so far, not on the position in the list,
        // so skipped values leave no gap. With only shininess and transparency present, one comma
        // stands between the two.
        percents += (percents.empty() ? "" : ", ") + part;
    }
    if (!percents.empty())
        lines.Line(1, percents);
    std::string shading = "shading ";
    // The number is printed even when it has no name, in which case shadingName is null and the
    // brackets are left out.
    shading += material.hasShading ? std::to_string(material.shading) +
                                         (material.shadingName ? std::string(" (") + material.shadingName + ")" : "")
                                   : std::string("none");
    shading += material.twoSided ? ", two-sided" : ", one-sided";
    lines.Line(1, shading);
    for (const SceneMap& map : material.maps)
        TextMap(lines, map);
}

// Starts with a space because the result is put straight after the value it describes. A track
// that is present but holds no keys gives " (0 keys)", which is not the same as " (no track)".
std::string Track(const SceneTrack& track)
{
    if (!track.present)
        return " (no track)";
    return " (" + std::to_string(track.keys) + (track.keys == 1 ? " key)" : " keys)");
}

// Takes the whole scene and an index, not just the node, because a node's object and parent are
// themselves indices into scene.objects and scene.nodes.
void TextNode(CTextScene& lines, const Scene& scene, size_t index)
{
    const SceneNode& node = scene.nodes[index];
    std::string head = "node " + std::to_string(node.id) + " " + Quoted(node.name);
    if (!node.instance.text.empty())
        head += " instance " + Quoted(node.instance);
    head += std::string(" (") + SceneNodeKindName(node.kind) + ")" + (node.whole ? "" : " (damaged)");
    lines.Line(0, head);
    std::string links = "object ";
    // A negative index means no link. Any other value is used unchecked, so whoever builds the
    // scene must keep it within the list.
    links += node.object >= 0 ? Quoted(scene.objects[static_cast<size_t>(node.object)].name) : std::string("none");
    links += ", parent ";
    // Three cases: a parent that was resolved is shown by name, one whose id matches no node by
    // that id, and a node with no parent as "none".
    if (node.parent >= 0)
        links += Quoted(scene.nodes[static_cast<size_t>(node.parent)].name);
    else if (node.parentMissing)
        links += std::to_string(node.parentId) + ", which no node has";
    else
        links += "none";
    lines.Line(1, links);
    lines.Line(1, "pivot " + Vector(node.pivot));
    lines.Line(1, "frame 0: position " + Vector(node.position) + Track(node.positionTrack) + ", rotation " +
                      Float(node.rotationAngle) + " about " + Vector(node.rotationAxis) + Track(node.rotationTrack) +
                      ", scale " + Vector(node.scale) + Track(node.scaleTrack));
    lines.Line(1, "world at frame 0: " + Matrix(node.world));
    // Holds three states: negative means there is no comparison to report and nothing is printed,
    // 0 means the matrices differ, and a positive value means they agree.
    if (node.agreesWithMesh >= 0)
        lines.Line(1, node.agreesWithMesh ? "with the pivot taken off, it agrees with the mesh's matrix"
                                          : "with the pivot taken off, it differs from the mesh's matrix");
}

} // namespace

void PrintSceneText(COutputBuffer& out, const Scene& scene)
{
    CTextScene lines(out);
    const SceneSummaryCounts counts = CountScene(scene);
    lines.Line(0, "scene " + PrintableName(scene.file) + (scene.damaged ? " (damaged)" : ""));
    std::string versions;
    if (scene.hasFileVersion)
        versions += "file version " + std::to_string(scene.fileVersion) + ", ";
    if (scene.hasMeshVersion)
        versions += "mesh version " + std::to_string(scene.meshVersion) + ", ";
    versions += scene.hasMasterScale ? "master scale " + Float(scene.masterScale) : std::string("no master scale");
    lines.Line(1, versions);
    // A header gives the details. A keyframer part without a header is reported as such, so it
    // isn't confused with a file that has no keyframer part at all.
    if (scene.hasHeader)
        lines.Line(1, "written by: keyframer revision " + std::to_string(scene.revision) + ", scene " +
                          Quoted(scene.sceneName) + ", animation length " + std::to_string(scene.animationLength));
    else if (scene.hasKeyframer)
        lines.Line(1, "written by: the keyframer does not say");
    else
        lines.Line(1, "no keyframer");
    if (scene.hasFrames || scene.hasCurrentFrame) {
        std::string frames;
        if (scene.hasFrames)
            frames += "frames " + std::to_string(scene.firstFrame) + " to " + std::to_string(scene.lastFrame);
        // Either half may be missing, so the comma is added only when the frame range came first.
        if (scene.hasCurrentFrame)
            frames += (frames.empty() ? "" : ", ") + std::string("current frame ") + std::to_string(scene.currentFrame);
        lines.Line(1, frames);
    }
    // The totals for objects, materials and nodes are the list sizes; the split by kind and the
    // map counts come from CountScene.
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
            // A negative offset marks a problem tied to no place in the file, and its text then
            // stands alone. The comma operator keeps the offset and its ": " together under the
            // one if.
            if (problem.offset >= 0)
                AppendOffset(text, static_cast<uint64_t>(problem.offset)), text += ": ";
            // Sized and trimmed as in Quoted, but without the two extra bytes, as no quotes are
            // written here.
            std::string shown(DisplayRoom(problem.text.size()), '\0');
            shown.resize(static_cast<size_t>(WriteDisplayText(shown.data(), problem.text) - shown.data()));
            lines.Line(1, text + shown);
        }
        if (scene.problemsLeftOut)
            lines.Line(1, "and " + std::to_string(scene.problemsLeftOut) + " more");
    }
}

