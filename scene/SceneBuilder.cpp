/*
 * Turns the events of a walk over a 3D Studio file into a Scene, in one pass and without a tree of
 * its own. Opening a chunk appends an object, material, map or node and sets a flag; the decoded
 * values that follow go to the last entry of whichever list is flagged open, and closing the chunk
 * clears the flag. Bodies pass through a payload decoder whose sink calls back here, singly for
 * plain values and in runs for vertices, mappings, smoothing words and grouped faces. A mesh
 * gathers its points and ranges in scratch members that closing turns into boxes and counts. Node
 * placement and texture search wait for the end, when the lists are complete.
 */
#include "scene/SceneBuilder.h"

#include "scene/FloatRange.h"
#include "values/PayloadDecoder.h"
#include "values/PayloadLayouts.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr WORD EDITOR = 0x3D3D;
constexpr WORD OBJECT = 0x4000;
constexpr WORD MESH = 0x4100;
constexpr WORD FACES = 0x4120;
constexpr WORD LIGHT = 0x4600;
constexpr WORD CAMERA = 0x4700;
constexpr WORD MATERIAL = 0xAFFF;
constexpr WORD TEXTURE_MAP = 0xA200;
constexpr WORD KEYFRAMER = 0xB000;

// Used on both opening and closing, so that the two agree on what a node is. Other keyframer
// chunks, such as 0xB008 with the frame range, fall outside the run and open no node.
bool IsNode(WORD id)
{
    return id >= 0xB001 && id <= 0xB007;
}

} // namespace

// The value sink is handed this builder, so that what the decoder reads comes back through OnValue
// and the On... methods for runs, with names held to SCENE_NAME_LIMIT bytes.
CSceneBuilder::CSceneBuilder(Scene& scene, std::string folder, std::vector<std::string> searchPath)
    : m_scene(scene), m_values(*this, SCENE_NAME_LIMIT), m_folder(std::move(folder)), m_searchPath(std::move(searchPath))
{
}

// The object being filled is the last of the list while its chunk is open. The flag matters as
// much as the list: without it a value read after the chunk closed would still land in the last
// object. Null means there is nowhere to put the value, and callers have to test for it. Material
// and Node work the same way.
SceneObject* CSceneBuilder::Object()
{
    return m_inObject && !m_scene.objects.empty() ? &m_scene.objects.back() : nullptr;
}

SceneMaterial* CSceneBuilder::Material()
{
    return m_inMaterial && !m_scene.materials.empty() ? &m_scene.materials.back() : nullptr;
}

// Needs both the material and the map open, since the map lives in the material's own list; once
// the material closes there is no map to fill, whatever the map's flag said.
SceneMap* CSceneBuilder::Map()
{
    SceneMaterial* material = Material();
    return material && m_mapOpen && !material->maps.empty() ? &material->maps.back() : nullptr;
}

SceneNode* CSceneBuilder::Node()
{
    return m_inNode && !m_scene.nodes.empty() ? &m_scene.nodes.back() : nullptr;
}

// Keeps the first MAX_PROBLEMS problems and merely counts later ones, so that a badly damaged file
// cannot make the list grow without bound.
void CSceneBuilder::Problem(long long offset, std::string text)
{
    if (m_scene.problems.size() >= MAX_PROBLEMS) {
        ++m_scene.problemsLeftOut;
        return;
    }
    m_scene.problems.push_back(SceneProblem{offset, std::move(text)});
}

// Keeps m_open as the path of open chunk ids and starts an entry only where the parent is the
// expected one: a chunk in an odd place still goes on the path, so that EndChunk stays in step,
// but makes nothing.
void CSceneBuilder::AddChunk(int, std::string_view, const ChunkFacts& chunk)
{
    // Read before the chunk itself is pushed; afterwards the last id would be its own.
    const WORD parent = m_open.empty() ? 0 : m_open.back();
    m_open.push_back(chunk.id);
    switch (chunk.id) {
    case EDITOR:
        if (m_scene.editorOffset < 0)
            m_scene.editorOffset = chunk.offset;
        break;
    case OBJECT: {
        if (parent != EDITOR)
            break;
        SceneObject object;
        object.name.Set(chunk.storedName, chunk.storedName.size(), true);
        object.offset = chunk.offset;
        m_scene.objects.push_back(std::move(object));
        m_inObject = true;
        break;
    }
    case MESH:
        // Scratch state is reset here, not just in CloseMesh, so nothing from an earlier mesh
        // leaks in. The ranges start reversed, infinity to -infinity: the first number replaces
        // both ends, and a range still reversed at the close shows that no usable number came.
        if (SceneObject* object = Object(); object && parent == OBJECT) {
            object->kind = SceneObject::MESH;
            m_inMesh = true;
            m_mesh = &object->mesh;
            m_points.clear();
            m_pointsWritten = 0;
            m_grouped.clear();
            m_smoothed = 0;
            constexpr float inf = std::numeric_limits<float>::infinity();
            std::fill(std::begin(m_min), std::end(m_min), inf);
            std::fill(std::begin(m_max), std::end(m_max), -inf);
            std::fill(std::begin(m_uvMin), std::end(m_uvMin), inf);
            std::fill(std::begin(m_uvMax), std::end(m_uvMax), -inf);
        }
        break;
    case LIGHT:
        if (SceneObject* object = Object(); object && parent == OBJECT)
            object->kind = SceneObject::LIGHT;
        break;
    case CAMERA:
        if (SceneObject* object = Object(); object && parent == OBJECT)
            object->kind = SceneObject::CAMERA;
        break;
    case MATERIAL:
        if (parent == EDITOR) {
            SceneMaterial material;
            material.offset = chunk.offset;
            m_scene.materials.push_back(std::move(material));
            m_inMaterial = true;
        }
        break;
    case TEXTURE_MAP:
        if (SceneMaterial* material = Material(); material && parent == MATERIAL) {
            SceneMap map;
            map.id = chunk.id;
            map.kind = MapKindOf(chunk.id);
            material->maps.push_back(std::move(map));
            m_mapOpen = true;
        }
        break;
    case KEYFRAMER:
        m_scene.hasKeyframer = true;
        break;
    default:
        if (IsNode(chunk.id) && parent == KEYFRAMER) {
            // Counted before the choice to keep it, so nodeCount is right even when nodes are not
            // kept. In that case m_inNode stays unset and the node's values are passed over.
            ++m_scene.nodeCount;
            if (!m_keepNodes)
                break;
            SceneNode node;
            node.kind = chunk.id;
            node.offset = chunk.offset;
            m_scene.nodes.push_back(std::move(node));
            m_inNode = true;
        }
        break;
    }
    // A body of no bytes is handed on by no AddBody: its values (a flag's) are those of nothing.
    if (chunk.size == 6) {
        // A size of 6 is the chunk header alone: 2 bytes of id and 4 of length. This runs after
        // the switch, so that the entry the chunk belongs to is already open and a flag such as
        // LIGHT_OFF finds its light. The body's offset and id are set first because OnValue and
        // Holder read them.
        if (const PayloadLayout* layout = FindPayloadLayout(chunk.id)) {
            m_bodyOffset = chunk.offset;
            m_bodyId = chunk.id;
            m_values.Reset();
            CPayloadDecoder::DecodeEmpty(*layout, m_values);
        }
    }
}

void CSceneBuilder::EndChunk(int)
{
    if (m_open.empty())
        return;
    const WORD id = m_open.back();
    m_open.pop_back();
    switch (id) {
    case MESH:
        if (m_inMesh)
            CloseMesh();
        break;
    case OBJECT:
        // A mesh still open is closed before m_inObject is cleared: CloseMesh finds its mesh
        // through Object(), which would give null afterwards and lose the boxes and counts.
        if (m_inMesh)
            CloseMesh();
        m_inObject = false;
        break;
    case MATERIAL:
        m_inMaterial = false;
        m_mapOpen = false;
        break;
    case TEXTURE_MAP:
        m_mapOpen = false;
        break;
    default:
        if (IsNode(id))
            m_inNode = false;
        break;
    }
}

// Relies on the line arriving while the faulty chunk's holders are still open, as it marks those
// as not whole. Damage is noted even when Problem has no room left for the text.
void CSceneBuilder::AddDiagnostic(int, std::string_view text, const DiagnosticFacts& facts)
{
    m_scene.damaged = true;
    if (facts.cause == CAUSE_OPEN)
        m_scene.openError.assign(facts.reason);
    // The first read error is kept; later ones show only among the problems.
    if (facts.cause == CAUSE_READ_ERROR && m_scene.readError.empty())
        m_scene.readError.assign(facts.reason);
    // The reason is added only where the text does not already contain it, so that it is not said
    // twice.
    std::string line(text);
    if (!facts.reason.empty() && text.find(facts.reason) == std::string_view::npos)
        line += " (" + std::string(facts.reason) + ")";
    Problem(facts.offset, std::move(line));
    // The object, material or node the fault lies in is not whole.
    if (SceneObject* object = Object())
        object->whole = false;
    if (SceneMaterial* material = Material())
        material->whole = false;
    if (SceneNode* node = Node())
        node->whole = false;
}

void CSceneBuilder::AddBody(int, const ChunkFacts& chunk, CBodyReader& body)
{
    const PayloadLayout* layout = nullptr;
    if (CValueSink* values = BodyValues(chunk, body, layout))
        CPayloadDecoder::Decode(*layout, body, *values);
}

// Gives the sink to decode the body into, with layout set to match, or null when there is nothing
// to decode: a face list is settled here from its count, and an id without a layout is passed
// over. The sink is shared by all bodies, hence the reset before each one.
CValueSink* CSceneBuilder::BodyValues(const ChunkFacts& chunk, CBodyReader& body, const PayloadLayout*& layout)
{
    // Of a face list the scene needs the number of faces alone, which the walk read with its
    // count: as many as the count says, or as its body holds where they do not fit (which the
    // walk says in a line of its own).
    if (chunk.id == FACES && chunk.payload.kind == PayloadFacts::ARRAY) {
        if (m_inMesh && m_mesh) {
            // After a 2-byte count each face takes 8 bytes, three vertex numbers and a flags word.
            // A body of 26 bytes holds (26 - 2) / 8 = 3 faces, so a count of 10 that does not fit
            // gives 3.
            const LONGLONG held = std::max<LONGLONG>(0, (body.End() - body.Start() - 2) / 8);
            const uint32_t faces = static_cast<uint32_t>(
                chunk.payload.fits ? static_cast<uint16_t>(chunk.payload.count) : std::min<LONGLONG>(held, 65535));
            m_mesh->faces += faces;
            // One mark per face, all unset; OnGroupFaces sets them, so the face list has to come
            // before the material groups that refer to it.
            if (m_surfaces)
                m_grouped.assign(m_mesh->faces, false);
        }
        return nullptr;
    }
    layout = FindPayloadLayout(chunk.id);
    if (!layout)
        return nullptr;
    m_bodyOffset = chunk.offset;
    m_bodyId = chunk.id;
    m_values.Reset();
    return &m_values;
}

// The chunk a value belongs to, which tells a light's colour from other colours. For a colour
// chunk directly inside a light the path ends LIGHT, colour; the last id equals m_bodyId, so the
// one before it, LIGHT, is the answer.
WORD CSceneBuilder::Holder(const SceneValue& value) const
{
    if (value.parent)
        return value.parent;
    // The chunk whose body this is stands last among the open ones; its holder before it.
    if (m_open.size() >= 2 && m_open.back() == m_bodyId)
        return m_open[m_open.size() - 2];
    return m_open.empty() ? 0 : m_open.back();
}

// Values that belong to the whole file are stored and return at once. The rest are offered to the
// open mesh, material and node in turn, by separate tests, and last to the open object's light and
// camera.
void CSceneBuilder::OnValue(const SceneValue& value)
{
    switch (value.kind) {
    case SceneValue::NOTE: {
        // The chunk id goes in front in hexadecimal, as "[4110] " for 0x4110, and the problem is
        // placed at the chunk whose body was being decoded.
        char head[64];
        std::snprintf(head, sizeof head, "[%x] ", value.chunk);
        Problem(m_bodyOffset, head + std::string(value.name));
        return;
    }
    case SceneValue::VERSION:
        if (value.chunk == 0x0002) {
            m_scene.hasFileVersion = true;
            m_scene.fileVersion = static_cast<long>(value.whole[0]);
        } else {
            m_scene.hasMeshVersion = true;
            m_scene.meshVersion = static_cast<long>(value.whole[0]);
        }
        return;
    case SceneValue::MASTER_SCALE:
        m_scene.hasMasterScale = true;
        m_scene.masterScale = value.f[0];
        return;
    case SceneValue::KEYFRAMER_HEADER:
        m_scene.hasHeader = true;
        m_scene.revision = static_cast<unsigned>(value.whole[0]);
        m_scene.animationLength = static_cast<long>(value.whole[1]);
        m_scene.sceneName.Set(value.name, value.nameLength, value.nameEnded);
        return;
    case SceneValue::FRAMES:
        m_scene.hasFrames = true;
        m_scene.firstFrame = static_cast<long>(value.whole[0]);
        m_scene.lastFrame = static_cast<long>(value.whole[1]);
        return;
    case SceneValue::CURRENT_FRAME:
        m_scene.hasCurrentFrame = true;
        m_scene.currentFrame = static_cast<long>(value.whole[0]);
        return;
    default:
        break;
    }
    if (m_inMesh)
        MeshValue(value);
    if (m_inMaterial)
        MaterialValue(value);
    if (m_inNode)
        NodeValue(value);
    SceneObject* object = Object();
    if (!object)
        return;
    SceneLight& light = object->light;
    SceneCamera& camera = object->camera;
    switch (value.kind) {
    case SceneValue::LIGHT:
        std::copy(value.f, value.f + 3, light.position);
        break;
    case SceneValue::COLOUR:
        // The first colour directly inside the light wins; later ones are ignored.
        if (object->kind == SceneObject::LIGHT && Holder(value) == LIGHT && !light.hasColour) {
            light.hasColour = true;
            std::copy(value.f, value.f + 3, light.colour);
        }
        break;
    case SceneValue::SPOTLIGHT:
        light.spot = true;
        std::copy(value.f, value.f + 3, light.target);
        light.hotspot = value.f[3];
        light.falloff = value.f[4];
        break;
    case SceneValue::SPOT_ROLL:
        light.roll = value.f[0];
        break;
    case SceneValue::LIGHT_OFF:
        light.off = true;
        break;
    case SceneValue::LIGHT_RANGE:
        light.hasAttenuation = true;
        (value.chunk == 0x4659 ? light.innerRange : light.outerRange) = value.f[0];
        break;
    case SceneValue::LIGHT_MULTIPLIER:
        light.hasMultiplier = true;
        light.multiplier = value.f[0];
        break;
    case SceneValue::CAMERA:
        std::copy(value.f, value.f + 3, camera.position);
        std::copy(value.f + 3, value.f + 6, camera.target);
        camera.roll = value.f[6];
        camera.lens = value.f[7];
        break;
    case SceneValue::CAMERA_RANGES:
        camera.hasRanges = true;
        camera.nearRange = value.f[0];
        camera.farRange = value.f[1];
        break;
    default:
        break;
    }
}

void CSceneBuilder::MeshValue(const SceneValue& value)
{
    SceneObject* object = Object();
    if (!object)
        return;
    SceneMesh& mesh = object->mesh;
    switch (value.kind) {
    case SceneValue::ELEMENTS_BEGIN:
        // Room for the points the count says (at most 65,535), so that they are appended in place.
        if (value.chunk == 0x4110)
            m_points.reserve(m_pointsWritten + 3 * static_cast<size_t>(std::clamp<int64_t>(value.whole[0], 0, 65535)));
        break;
    case SceneValue::GROUP: {
        SceneMaterialGroup group;
        group.material.Set(value.name, value.nameLength, value.nameEnded);
        mesh.materialGroups.push_back(std::move(group));
        break;
    }
    case SceneValue::ELEMENTS_END:
        // Counts are added, not set, so a second list in the same mesh adds to the first.
        if (value.chunk == 0x4110) {
            mesh.vertices += static_cast<uint32_t>(value.whole[0]);
            m_points.resize(m_pointsWritten);
        } else if (value.chunk == 0x4140) {
            mesh.mappingCoordinates += static_cast<uint32_t>(value.whole[0]);
        }
        break;
    case SceneValue::LOCAL_AXES:
        // Nine floats of axes, then three of origin: axis 1, component 2 is f[5]. The points are
        // not transformed here, as they may come after the matrix or before it; CloseMesh does it
        // once both are in.
        mesh.hasMatrix = true;
        for (int axis = 0; axis < 3; ++axis)
            for (int i = 0; i < 3; ++i)
                mesh.matrix.axis[axis][i] = value.f[3 * axis + i];
        std::copy(value.f + 9, value.f + 12, mesh.matrix.origin);
        mesh.determinant = mesh.matrix.Determinant();
        break;
    default:
        break;
    }
}

// May be called several times for one list. Each run has to begin at an x, because AddFloatRange
// counts components from the start of the run. The points are kept as well as their range, since
// the local box may need each one.
void CSceneBuilder::OnVertices(const float* xyz, uint32_t count)
{
    if (!m_mesh)
        return;
    const size_t floats = 3 * static_cast<size_t>(count);
    m_points.insert(m_points.end(), xyz, xyz + floats);
    m_pointsWritten += floats;
    AddFloatRange(xyz, floats, 3, m_min, m_max);
}

void CSceneBuilder::OnMappings(const float* uv, uint32_t count)
{
    if (!m_surfaces)
        return;
    AddFloatRange(uv, 2 * static_cast<size_t>(count), 2, m_uvMin, m_uvMax);
}

// For the words 1, 0 and 4, all becomes 5 (groups 1 and 3), none becomes 1 and m_smoothed grows by
// 3. CloseMesh compares m_smoothed with the number of faces to find those given no word.
void CSceneBuilder::OnSmoothings(const uint32_t* groups, uint32_t count)
{
    if (!m_mesh || count == 0 || !m_surfaces)
        return;
    m_mesh->hasSmoothing = true;
    uint32_t all = 0;
    uint32_t none = 0;
    for (uint32_t i = 0; i < count; ++i) {
        all |= groups[i];
        none += groups[i] == 0;
    }
    m_mesh->smoothingGroups |= all;
    m_mesh->facesInGroupZero += none;
    m_smoothed += count;
}

// Faces go to the group last added, so the group's name has to arrive before them. A face listed
// twice counts twice in the group's total but has one mark, and an index past the face list counts
// in the total and marks nothing. With 4 faces, a group listing 1, 1 and 9 has 3 faces and leaves
// 3 without a material.
void CSceneBuilder::OnGroupFaces(const uint32_t* faces, uint32_t count)
{
    if (!m_mesh || m_mesh->materialGroups.empty() || !m_surfaces)
        return;
    m_mesh->materialGroups.back().faces += count;
    for (uint32_t i = 0; i < count; ++i)
        if (faces[i] < m_grouped.size())
            m_grouped[faces[i]] = true;
}

// Turns the scratch state into the mesh's results. It needs the object still open, and clears
// m_inMesh first so that EndChunk and End do not close the same mesh again.
void CSceneBuilder::CloseMesh()
{
    m_inMesh = false;
    SceneObject* object = Object();
    m_mesh = nullptr;
    if (!object)
        return;
    SceneMesh& mesh = object->mesh;
    // The boxes of what came: a box whose every point was NaN stays empty.
    if (m_min[0] <= m_max[0] && m_min[1] <= m_max[1] && m_min[2] <= m_max[2]) {
        mesh.world.empty = false;
        std::copy(m_min, m_min + 3, mesh.world.min);
        std::copy(m_max, m_max + 3, mesh.world.max);
    }
    if (m_uvMin[0] <= m_uvMax[0] && m_uvMin[1] <= m_uvMax[1]) {
        mesh.uv.empty = false;
        std::copy(m_uvMin, m_uvMin + 2, mesh.uv.min);
        std::copy(m_uvMax, m_uvMax + 2, mesh.uv.max);
    }
    SceneMatrix inverse;
    const bool invertible = mesh.hasMatrix && mesh.matrix.Inverse(inverse);
    const SceneMatrix identity;
    // The comparison is exact, so the slightest rotation or scale takes the longer way below. With
    // an origin at x = 10 the inverse's is -10, and a world box from 12 to 15 becomes 2 to 5
    // without visiting a point.
    if (invertible && !mesh.world.empty && std::equal(&inverse.axis[0][0], &inverse.axis[0][0] + 9, &identity.axis[0][0])) {
        // Axes that only move the mesh: each point less the same origin, so the box moves whole
        // (adding one number keeps the order of the sums).
        mesh.local = mesh.world;
        for (int k = 0; k < 3; ++k) {
            mesh.local.min[k] += inverse.origin[k];
            mesh.local.max[k] += inverse.origin[k];
        }
    } else if (invertible) {
        constexpr float inf = std::numeric_limits<float>::infinity();
        float low[3] = {inf, inf, inf}, high[3] = {-inf, -inf, -inf};
        // Turned axes need every point: the box of the turned points is in general smaller than
        // the turned box. A NaN fails the comparison inside min and max and leaves the range as it
        // was.
        for (size_t i = 0; i + 2 < m_points.size(); i += 3) {
            float local[3];
            inverse.Apply(&m_points[i], local);
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], local[k]);
                high[k] = std::max(high[k], local[k]);
            }
        }
        if (low[0] <= high[0] && low[1] <= high[1] && low[2] <= high[2]) {
            mesh.local.empty = false;
            std::copy(low, low + 3, mesh.local.min);
            std::copy(high, high + 3, mesh.local.max);
        }
    } else {
        // With no matrix, or one that has no inverse, the stored points serve as the local ones.
        mesh.local = mesh.world;
    }
    // A face with no smoothing word is in no group, as it is with no smoothing list at all.
    if (m_surfaces) {
        // With 5 faces and 3 smoothing words the other 2 are added to group zero. The test keeps a
        // list longer than the faces from making the difference negative.
        if (mesh.faces > m_smoothed)
            mesh.facesInGroupZero += mesh.faces - m_smoothed;
        mesh.facesInNoMaterial = static_cast<uint32_t>(std::count(m_grouped.begin(), m_grouped.end(), false));
    }
    m_scene.world.Add(mesh.world);
    // The points go with their mesh; the room stays for the next one, which is at most as
    // large as the largest mesh a file can hold (65,535 points).
    m_points.clear();
    m_pointsWritten = 0;
    m_grouped.clear();
}

void CSceneBuilder::End(LONGLONG size)
{
    m_scene.fileSize = size;
    // What the walk left open was closed by it; a mesh cut short is closed here all the same.
    if (m_inMesh)
        CloseMesh();
    Finish();
}

// Needs the whole scene: a node's parent or object may stand anywhere in the file, and a map's
// name and its search result belong together only once the name is read.
void CSceneBuilder::Finish()
{
    PlaceNodes(m_scene);
    for (SceneMaterial& material : m_scene.materials) {
        for (SceneMap& map : material.maps) {
            // A cut name would search for a different file, so it is not searched at all; neither
            // is an empty one. Both record why, so that the result differs from a search that
            // found nothing.
            if (map.fileName.Cut()) {
                map.found.how = TextureFound::NOT_SEARCHED;
                map.found.why = "the name is too long";
            } else if (map.fileName.length == 0 && map.fileName.text.empty()) {
                map.found.how = TextureFound::NOT_SEARCHED;
                map.found.why = "the map names no file";
            } else {
                map.found = FindTexture(map.fileName.text, m_folder, m_searchPath);
            }
        }
    }
}
