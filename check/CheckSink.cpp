#include "check/CheckSink.h"

#include "check/CheckRules.h"
#include "check/CheckText.h"
#include "check/PayloadWatch.h"
#include "check/ValueTee.h"
#include "reader/ChunkVocabulary.h"
#include "scene/Scene.h"
#include "scene/SceneBuilder.h"
#include "text/Escape.h"
#include "values/PayloadDecoder.h"

#include <algorithm>


#include <unordered_map>
#include <utility>

namespace {

using ChunkId::CAMERA;
using ChunkId::EDIT_OBJECT;
using ChunkId::LIGHT;
using ChunkId::MAT_BLOCK;
using ChunkId::MAT_NAME;
using ChunkId::OBJ_TRIMESH;

// A name of 63 bytes passes and one of 64 is reported, as the field also needs its terminator. The
// messages below and the long-name row of g_checks spell out 63 and 64 themselves, so they have to
// change with this.
constexpr size_t LONG_NAME = 63;

bool IsNode(WORD id)
{
    return IsNodeChunk(id);
}

// The node a camera or light needs, by the node's chunk id.
bool IsCameraNode(WORD id)
{
    return id == ChunkId::CAMERA_NODE;
}

bool IsLightNode(WORD id)
{
    return id == ChunkId::LIGHT_NODE || id == ChunkId::SPOTLIGHT_NODE;
}

} // namespace

CCheckSink::CCheckSink(CFindingSink& findings, std::string folder, std::vector<std::string> texturePath)
    : m_findings(findings), m_folder(std::move(folder)), m_texturePath(std::move(texturePath)), m_leafSize(*this),
      m_scene(std::make_unique<Scene>()), m_sceneBuilder(std::make_unique<CSceneBuilder>(*m_scene, m_folder, m_texturePath))
{
    // The rules judge the nodes by what they keep of them; a scene's node is ten times that.
    m_sceneBuilder->CountNodesOnly();
    // Nor does any rule read a mesh's smoothing, faces per material or mapping range.
    m_sceneBuilder->LeaveOutSurfaces();
}

CCheckSink::~CCheckSink() = default;

void CCheckSink::FindFixesOnly()
{
    m_fixesOnly = true;
    m_sceneBuilder.reset();
    m_scene.reset();
}

// Joins the ids that AddChunk acts on with those whose bodies AddBody decodes. A new case in
// AddChunk needs its id here as well, and MayConcernChecks has to stay at least as wide as this.
bool CCheckSink::Concerns(WORD id)
{
    return id == EDIT_OBJECT || id == OBJ_TRIMESH || id == LIGHT || id == CAMERA || id == MAT_BLOCK || id == MAT_NAME ||
           IsColourBlock(id) || IsPercentBlock(id) || IsNode(id) ||
           (FindPayloadLayout(id) && CPayloadWatch::Watches(id));
}

Finding CCheckSink::Make(CheckId check, LONGLONG offset, WORD chunkId, LONGLONG chunkOffset, std::string message,
                         Finding::Subject subject, std::string_view name, Fixed fixed, int64_t bound)
{
    Finding finding;
    finding.check = &g_checks[check];
    finding.severity = g_checks[check].severity;
    finding.offset = offset;
    finding.chunkId = chunkId;
    finding.chunkOffset = chunkOffset;
    finding.subject = subject;
    finding.name.assign(name);
    finding.message = std::move(message);
    finding.fixed = fixed == AS_THE_RULE && g_checks[check].fix != nullptr;
    finding.bound = bound;
    return finding;
}

void CCheckSink::Report(CheckId check, LONGLONG offset, WORD chunkId, LONGLONG chunkOffset, std::string message,
                        Finding::Subject subject, std::string_view name, Fixed fixed, int64_t bound)
{
    Add(Make(check, offset, chunkId, chunkOffset, std::move(message), subject, name, fixed, bound));
}

void CCheckSink::Add(Finding finding)
{
    if (m_holding)
        m_held.push_back(std::move(finding));
    else
        m_findings.AddFinding(finding);
}

// The findings after a chunk's line wait for the next line: where it says that the file's end
// cuts the chunk (which it says once the chunks it ends close), those that judge what the file no
// longer holds of it go, since the structure's finding says it, and what readers and the repair
// make of it is that cut.
void CCheckSink::ReleaseHeld()
{
    for (const Finding& finding : m_held)
        m_findings.AddFinding(finding);
    m_held.clear();
}

void CCheckSink::DropCut(LONGLONG chunk, LONGLONG end)
{
    // A face list whose faces are whole before the cut keeps what they are found to be.
    if (chunk != m_judgedChunk || end >= m_judgedEnd)
        return;
    const auto judgesWhatIsGone = [chunk](const Finding& finding) {
        if (finding.chunkOffset != chunk)
            return false;
        switch (finding.check->check) {
        case CHECK_SHORT_BODY:
        case CHECK_FACE_VERTEX:
        case CHECK_GROUP_FACE:
        case CHECK_GROUP_COUNT:
        case CHECK_SMOOTHING_COUNT:
        case CHECK_KEY_COUNT:
        case CHECK_KEY_ORDER:
        case CHECK_KEY_RANGE:
            return true;
        default:
            return false;
        }
    };
    m_held.erase(std::remove_if(m_held.begin(), m_held.end(), judgesWhatIsGone), m_held.end());
    if (!m_nodes.empty() && m_nodes.back().header && m_nodes.back().headerOffset == chunk)
        m_nodes.back().header = false;
    if (!m_mesh.early.empty() && m_mesh.early.back().offset == chunk)
        m_mesh.early.pop_back();
}

// A leaf whose body cannot hold its payload's fields: readers read past it, or fail. fields: what
// the body holds after a name that opens it, -1 for a body without one.
void CCheckSink::CheckShortBody(const ChunkFacts& chunk, int64_t fields)
{
    const LONGLONG body = LONGLONG{chunk.size} - 6;
    if (chunk.id != ChunkId::OBJ_PARAM && body >= GetMinimumBody(chunk.id))
        return;  // the common case, judged first
    const WORD parent = m_path.size() >= 2 ? m_path[m_path.size() - 2] : 0;
    if (chunk.id == ChunkId::OBJ_PARAM && fields >= 0) {
        // A node's own header short of its fields is the node's fault: node-header says it.
        const int depth = static_cast<int>(m_path.size()) - 1;
        if (fields < NODE_HEADER_FIELDS && m_nodeDepth >= 0 && depth == m_nodeDepth && !m_nodes.empty() &&
            !m_nodes.back().header && m_nodes.back().shortFields < 0) {
            m_nodes.back().shortFields = fields;
            return;
        }
        if (fields < NODE_HEADER_FIELDS)
            Report(CHECK_SHORT_BODY, chunk.offset, chunk.id, chunk.offset,
                   Format("[%x] %s: %lld bytes after its name, short of the %d of its flags and parent", chunk.id,
                          GetReportName(chunk.id), static_cast<long long>(fields), NODE_HEADER_FIELDS),
                   Finding::NONE, {}, AS_THE_RULE, body - fields + NODE_HEADER_FIELDS);
        return;
    }
    const int minimum = RuleMinimumBody(parent, chunk.id);
    if (body < minimum)
        Report(CHECK_SHORT_BODY, chunk.offset, chunk.id, chunk.offset,
               Format("[%x] %s: a body of %lld bytes is shorter than the %d bytes of its payload", chunk.id,
                      GetReportName(chunk.id), static_cast<long long>(body), minimum),
               Finding::NONE, {}, AS_THE_RULE, minimum);
}

// The bytes of the name that opens a named chunk's body, its 0 aside, as the walk found its end.
long long CCheckSink::NameLength(const ChunkFacts& chunk)
{
    return chunk.named ? static_cast<long long>(chunk.rest - chunk.offset - 6 - 1) : 0;
}

void CCheckSink::AddChunk(int depth, std::string_view label, const ChunkFacts& chunk)
{
    m_leafSize.OnLine();
    if (m_sceneBuilder)
        m_sceneBuilder->AddChunk(depth, label, chunk);
    const int inner = depth + 1;
    if (depth == 0 && !m_root) {
        m_root = true;
        m_rootId = chunk.id;
        m_rootOffset = chunk.offset;
    }
    Hold();
    m_path.resize(static_cast<size_t>(depth));
    m_path.push_back(chunk.id);
    // The repair copies a vertex list or mapping coordinates as far as their elements are whole.
    const bool container = IsContainerChunk(chunk.id);
    const bool array = (chunk.id == ChunkId::TRI_VERTEXLIST || chunk.id == ChunkId::TRI_MAPPINGCOORS) && chunk.payload.kind == PayloadFacts::ARRAY;
    if (depth > 0 && !container && !array)
        CheckShortBody(chunk, chunk.named ? chunk.offset + LONGLONG{chunk.size} - chunk.rest : -1);
    // A leaf's findings judge its body; a face list's, its faces.
    m_judgedChunk = chunk.offset;
    m_judgedEnd = container ? chunk.rest : chunk.offset + LONGLONG{chunk.size};
    if (m_value.depth >= 0 && depth == m_value.depth) {
        if (BlockValue(m_value.id, chunk.id))
            m_value.hasValue = true;
    }
    if (depth == 1) {
        m_rootEditor |= chunk.id == ChunkId::EDIT3DS;
        m_rootKeyframer |= chunk.id == ChunkId::KEY_FRAMER;
    } else if (depth == 0) {
        m_rootEditor = m_rootKeyframer = false;
    }
    switch (chunk.id) {
    case EDIT_OBJECT: {
        if (m_mesh.depth >= 0)
            CloseMesh();
        m_objectDepth = inner;
        m_object.assign(KeptName(chunk.storedName));
        m_objectOffset = chunk.offset;
        const auto [first, added] =
            m_fixesOnly ? std::make_pair(m_objects.end(), true) : m_objects.emplace(m_object, chunk.offset);
        if (!added) {
            std::string message = "object " + Quote(m_object) + " has the name of the object at ";
            AppendOffset(message, static_cast<uint64_t>(first->second));
            Report(CHECK_DUPLICATE_NAME, chunk.offset, chunk.id, chunk.offset, std::move(message), Finding::OBJECT,
                   m_object);
        }
        if (NameLength(chunk) > static_cast<long long>(LONG_NAME))
            Report(CHECK_LONG_NAME, chunk.offset + 6, chunk.id, chunk.offset,
                   Format("object name %s is %lld bytes, past the 63 that a 64-byte name field holds",
                          Quote(chunk.storedName).c_str(), NameLength(chunk)),
                   Finding::OBJECT, m_object);
        break;
    }
    case OBJ_TRIMESH:
        if (m_mesh.depth >= 0)
            CloseMesh();
        m_mesh = Mesh{};
        m_mesh.depth = inner;
        m_mesh.offset = chunk.offset;
        break;
    case ChunkId::TRI_FACELIST:
        m_faceList = FaceList{inner, chunk.offset, -1, chunk.payload.fits, m_mesh.depth >= 0 && depth == m_mesh.depth};
        break;
    case LIGHT:
    case CAMERA:
        if (m_objectDepth >= 0 && depth == m_objectDepth)
            m_emitters.push_back(Emitter{m_keys.ObjectName(m_object), chunk.offset, chunk.id, m_keys.EmitterValuesEnd(chunk)});
        break;
    case ChunkId::KEY_FRAMER:
        if (depth == 1)
            m_keyframers.push_back(chunk.offset);
        break;
    case MAT_BLOCK:
        m_materialDepth = inner;
        m_material.clear();
        break;
    case MAT_NAME:
        if (m_materialDepth >= 0 && depth == m_materialDepth) {
            m_material.assign(KeptName(chunk.storedName));
            m_materials.insert(m_material);
        }
        if (NameLength(chunk) > static_cast<long long>(LONG_NAME))
            Report(CHECK_LONG_NAME, chunk.offset + 6, chunk.id, chunk.offset,
                   Format("material name %s is %lld bytes, past the 63 that a 64-byte name field holds",
                          Quote(chunk.storedName).c_str(), NameLength(chunk)),
                   Finding::MATERIAL, KeptName(chunk.storedName));
        break;
    default:
        if (chunk.id == ChunkId::OBJ_PARAM && m_nodeDepth >= 0 && depth == m_nodeDepth && !m_nodes.empty() &&
            !m_nodes.back().header && (m_nodes.back().headerOffset < 0 || m_nodes.back().headerOffset == chunk.offset)) {
            m_nodes.back().headerOffset = chunk.offset;
            m_nodes.back().header = m_nodes.back().shortFields < 0;
        }
        // A material group names its material, a node its object, in 64-byte fields as well.
        if ((chunk.id == ChunkId::TRI_MATERIAL || chunk.id == ChunkId::OBJ_PARAM) && NameLength(chunk) > static_cast<long long>(LONG_NAME))
            Report(CHECK_LONG_NAME, chunk.offset + 6, chunk.id, chunk.offset,
                   Format("%s name %s is %lld bytes, past the 63 that a 64-byte name field holds",
                          chunk.id == ChunkId::TRI_MATERIAL ? "material group's material" : "node", Quote(chunk.storedName).c_str(),
                          NameLength(chunk)),
                   chunk.id == ChunkId::TRI_MATERIAL ? Finding::MATERIAL : Finding::OBJECT, KeptName(chunk.storedName));
        if (IsColourBlock(chunk.id) || IsPercentBlock(chunk.id)) {
            if (m_value.depth >= 0)
                CloseValueBlock();
            m_value = ValueBlock{inner, chunk.id, chunk.offset, IsColourBlock(chunk.id), false};
        } else if (IsNode(chunk.id)) {
            m_nodeDepth = inner;
            m_nodes.push_back(Node{chunk.id, chunk.offset, {}});
            m_nodes.back().headerOffset = -1;
            m_openNodes.push_back(OpenNode{m_nodes.size() - 1, inner});
            m_keys.OpenNode();
        }
        break;
    }
}

// A leaf with nothing before its body and no body handed on: where no check looks at its id, all
// there is of it is its place, a block's value it may be and its body's length, judged without
// the scopes of the chunks that have lines. The scene takes nothing from such a leaf either: its
// empty bodies that mean something (a two-sided material, a light that is off) have ids the
// checks look at.
void CCheckSink::AddPlainLeaf(int depth, std::string_view label, const ChunkFacts& chunk)
{
    if (depth == 0 || MayConcernChecks(chunk.id) || m_path.size() < static_cast<size_t>(depth)) {
        AddChunk(depth, label, chunk);
        EndChunk(depth);
        return;
    }
    m_leafSize.OnLine();
    Hold();
    const WORD parent = m_path[static_cast<size_t>(depth) - 1];
    if (chunk.id != m_leafId || parent != m_leafParent || m_leafMinimum < 0) {
        m_leafId = chunk.id;
        m_leafParent = parent;
        m_leafMinimum = GetMinimumBody(chunk.id) > 0 ? RuleMinimumBody(parent, chunk.id) : 0;
    }
    if (LONGLONG{chunk.size} - 6 < m_leafMinimum) {
        m_path.resize(static_cast<size_t>(depth));
        m_path.push_back(chunk.id);
        CheckShortBody(chunk, -1);
    }
    m_judgedChunk = chunk.offset;
    m_judgedEnd = chunk.offset + LONGLONG{chunk.size};
    if (m_value.depth >= 0 && depth == m_value.depth && BlockValue(m_value.id, chunk.id))
        m_value.hasValue = true;
}

void CCheckSink::EndChunk(int depth)
{
    if (m_sceneBuilder)
        m_sceneBuilder->EndChunk(depth);
    const int inner = depth + 1;
    if (inner == m_value.depth)
        CloseValueBlock();
    if (inner == m_faceList.depth)
        m_faceList = FaceList{};
    if (inner == m_mesh.depth)
        CloseMesh();
    if (inner == m_objectDepth)
        m_objectDepth = -1;
    if (inner == m_materialDepth) {
        m_materialDepth = -1;
        m_material.clear();
    }
    if (inner == m_nodeDepth)
        m_nodeDepth = -1;
    // A node closing without its header goes, and every node inside it goes with it.
    while (!m_openNodes.empty() && m_openNodes.back().depth == inner) {
        const size_t node = m_openNodes.back().index;
        m_openNodes.pop_back();
        const Node& closing = m_nodes[node];
        m_keys.CloseNode(closing.kind, closing.offset, closing.name, closing.named, closing.header,
                         closing.headerOffset, closing.shortFields);
        if (!m_nodes[node].header)
            for (size_t inside = node + 1; inside < m_nodes.size(); ++inside)
                m_nodes[inside].header = false;
    }
}

// Detail lines are ignored, as the checks take their payload values from AddBody.
void CCheckSink::AddDetail(int, std::string_view, const PayloadFacts&) {}

void CCheckSink::AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts)
{
    if (m_sceneBuilder)
        m_sceneBuilder->AddDiagnostic(depth, text, facts);
    if (facts.cause == CAUSE_OPEN || facts.cause == CAUSE_READ_ERROR) {
        m_readError.assign(facts.reason.empty() ? text : facts.reason);
        return;
    }
    m_leafSize.OnLine(&facts);
    if (facts.cause == CAUSE_TRAILING)
        m_leafSize.OnTrailing(facts.trailing);
    if (facts.cause == CAUSE_FILE_END)
        DropCut(facts.chunk.offset, facts.offset);
    // A node's header that does not fit where it stands is the node's header all the same.
    if (facts.chunk.id == ChunkId::OBJ_PARAM && m_nodeDepth >= 0 && !m_nodes.empty() && !m_nodes.back().header &&
        m_nodes.back().headerOffset < 0 && facts.chunk.offset != DiagnosticFacts::NO_OFFSET)
        m_nodes.back().headerOffset = facts.chunk.offset;
    Release();
    std::string message(facts.reason.empty() ? text : facts.reason);
    // A chunk that does not fit is named before why: the reason says only what is wrong with it.
    if (facts.cause == CAUSE_STRUCTURE && facts.chunk.offset != DiagnosticFacts::NO_OFFSET)
        message = Format("[%x] %s: ", facts.chunk.id, GetReportName(facts.chunk.id)) + message;
    Report(CHECK_STRUCTURE, facts.offset, facts.chunk.id, facts.chunk.offset, std::move(message));
}

void CCheckSink::AddBody(int depth, const ChunkFacts& chunk, CBodyReader& body)
{
    // A leaf taken for a container is no payload, for the rules nor for the scene.
    if (CheckContainerId(chunk, body))
        return;
    // The walk hands no stored names to the pass for the fixes: a camera's or light's node is
    // looked for by its object's name, read here.
    if (chunk.id == EDIT_OBJECT && m_fixesOnly) {
        m_keys.ReadObjectName(chunk, body);
        return;
    }
    // A track that counts no key has none past its body: the pass for the fixes decodes it not.
    if (m_fixesOnly && CKeyRules::CountsNoKey(chunk, body))
        return;
    const PayloadLayout* sceneLayout = nullptr;
    CValueSink* scene = m_sceneBuilder ? m_sceneBuilder->BodyValues(chunk, body, sceneLayout) : nullptr;
    const PayloadLayout* layout = FindPayloadLayout(chunk.id);
    if (!layout)
        return;
    if (!IsContainerChunk(chunk.id))
        m_leafSize.OnBody(chunk, *layout, body, m_path.size() >= 2 ? m_path[m_path.size() - 2] : 0);
    if (!CPayloadWatch::Watches(chunk.id, m_fixesOnly)) {
        if (scene)
            CPayloadDecoder::Decode(*sceneLayout, body, *scene);
        return;
    }
    m_bodyDepth = depth - 1;
    CPayloadWatch watch(*this, chunk, body);
    if (scene) {
        CValueTee both(watch, *scene);
        CPayloadDecoder::Decode(*layout, body, both);
    } else {
        CPayloadDecoder::Decode(*layout, body, watch);
    }
}

void CCheckSink::CloseValueBlock()
{
    if (!m_value.hasValue) {
        const std::string of = m_material.empty() ? std::string() : " of material " + Quote(m_material);
        Report(CHECK_EMPTY_VALUE, m_value.offset, m_value.id, m_value.offset,
               Format("%s%s holds no %s chunk", GetReportName(m_value.id), of.c_str(),
                      m_value.colour ? "colour" : "percentage"),
               m_material.empty() ? Finding::NONE : Finding::MATERIAL, m_material);
    }
    m_value = ValueBlock{};
}

// The face-vertex rule's finding, for a face list that comes after its mesh's vertex list and for
// one before it alike: the first face judged past the vertices, how many are, and the fix's bound.
void CCheckSink::ReportFaceVertex(LONGLONG list, LONGLONG faceOffset, uint32_t face, int64_t vertex, int64_t vertices,
                                  uint32_t faces)
{
    const std::string more = faces > 1 ? Format(" (and %u more faces)", faces - 1) : std::string();
    Report(CHECK_FACE_VERTEX, faceOffset, ChunkId::TRI_FACELIST, list,
           Format("face %u names vertex %lld, past the %lld of mesh %s%s", face, static_cast<long long>(vertex),
                  static_cast<long long>(vertices), Quote(m_object).c_str(), more.c_str()),
           Finding::OBJECT, m_object, AS_THE_RULE, vertices);
}

void CCheckSink::CloseMesh()
{
    const Mesh mesh = m_mesh;
    m_mesh = Mesh{};
    const std::string name = Quote(m_object);
    CheckMeshFaces(mesh);
    if (mesh.verticesLost) {
    } else if (mesh.faces > 0 && mesh.vertices <= 0) {
        // The fault is the face list's; the mesh it lies in is what its fix drops.
        Report(CHECK_FACES_WITHOUT_VERTICES, mesh.facesOffset, ChunkId::OBJ_TRIMESH, mesh.offset,
               mesh.vertices < 0
                   ? Format("mesh %s has %lld faces and no vertex list", name.c_str(), static_cast<long long>(mesh.faces))
                   : Format("mesh %s has %lld faces and a vertex list of none", name.c_str(),
                            static_cast<long long>(mesh.faces)),
               Finding::OBJECT, m_object);
    } else if (mesh.vertices > 0) {
        // Face lists before the vertex list, judged now that the vertices are known.
        for (const EarlyFaces& early : mesh.early)
            if (FacePastVertices(early.maxIndex, 0, 0, mesh.vertices))
                ReportFaceVertex(early.offset, early.maxFaceOffset, early.maxFace, early.maxIndex, mesh.vertices, 1);
    }
    if (mesh.mapping >= 0 && mesh.vertices >= 0 && mesh.mapping != mesh.vertices)
        Report(CHECK_MAPPING_COUNT, mesh.mappingOffset, ChunkId::TRI_MAPPINGCOORS, mesh.mappingOffset,
               Format("mesh %s has %lld mapping coordinates for its %lld vertices", name.c_str(),
                      static_cast<long long>(mesh.mapping), static_cast<long long>(mesh.vertices)),
               Finding::OBJECT, m_object);
}

void CCheckSink::CheckMap(std::string_view name, size_t length, LONGLONG offset, WORD chunkId, LONGLONG chunkOffset,
                          LONGLONG nameChunk)
{
    const std::string of = m_material.empty() ? std::string() : " of material " + Quote(m_material);
    const Finding::Subject subject = m_material.empty() ? Finding::NONE : Finding::MATERIAL;
    // The name's own chunk is what its fix cuts.
    if (length > LONG_NAME)
        Report(CHECK_LONG_NAME, offset, ChunkId::MAP_FILENAME, nameChunk,
               Format("map file name %s%s is %zu bytes, past the 63 that a 64-byte name field holds",
                      Quote(name).c_str(), of.c_str(), length),
               subject, m_material);
    if (m_fixesOnly || name.empty() || name.find('\0') != std::string_view::npos)
        return;
    CheckMapFile(name, offset, chunkId, chunkOffset);
}

void CCheckSink::CheckNodes()
{
    // Nodes by their id, for the parents.
    std::unordered_map<int64_t, size_t> byId;
    bool ids = false;
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].id >= 0 && m_nodes[i].header) {
            byId.emplace(m_nodes[i].id, i);
            ids = true;
        }
    std::unordered_set<std::string> cameraNodes, lightNodes;
    for (const Node& node : m_nodes) {
        // A node without its header whole goes (node-header), and is no camera's or light's.
        if (IsCameraNode(node.kind) && node.header)
            cameraNodes.insert(node.name);
        if (IsLightNode(node.kind) && node.header)
            lightNodes.insert(node.name);
        // The ambient node and the dummy name no object; every other node names one.
        if (!m_fixesOnly && node.named && node.kind != ChunkId::AMBIENT_NODE && node.name != "$$$DUMMY" && !m_objects.count(node.name))
            Report(CHECK_NODE_OBJECT, node.offset, node.kind, node.offset,
                   Format("%s node %s names no object", GetReportName(node.kind), Quote(node.name).c_str()),
                   Finding::OBJECT, node.name);
    }
    // Parents: an id no node has, or a chain that comes back to where it began.
    if (ids) {
        std::vector<uint8_t> state(m_nodes.size(), 0);  // 0 not seen, 1 on the chain, 2 done
        for (size_t i = 0; i < m_nodes.size(); ++i) {
            const Node& node = m_nodes[i];
            if (!node.header)
                continue;
            if (node.parent >= 0 && !byId.count(node.parent))
                Report(CHECK_NODE_PARENT, node.parentOffset, ChunkId::OBJ_PARAM, node.headerOffset,
                       Format("node %s names parent %lld, which no node has", Quote(node.name).c_str(),
                              static_cast<long long>(node.parent)),
                       Finding::OBJECT, node.name);
            std::vector<size_t> chain;
            size_t at = i;
            while (state[at] == 0) {
                state[at] = 1;
                chain.push_back(at);
                const auto parent = m_nodes[at].parent >= 0 ? byId.find(m_nodes[at].parent) : byId.end();
                if (parent == byId.end())
                    break;
                at = parent->second;
                if (state[at] == 1) {
                    const Node& start = m_nodes[at];
                    // A reader that follows the parents never ends (lib3ds recurses until its
                    // stack is gone): the link that closes the cycle is cut.
                    Report(CHECK_NODE_CYCLE, start.parentOffset, ChunkId::OBJ_PARAM, start.headerOffset,
                           Format("node %s is its own ancestor: its parents make a cycle", Quote(start.name).c_str()),
                           Finding::OBJECT, start.name);
                    break;
                }
            }
            for (size_t done : chain)
                state[done] = 2;
        }
    }
    // A camera or light needs its node once the keyframer has nodes at all.
    if (!m_nodes.empty())
        m_keys.MissingNodes(cameraNodes, lightNodes);
}

void CCheckSink::End(LONGLONG size)
{
    m_leafSize.OnEnd(size);
    if (m_sceneBuilder)
        m_sceneBuilder->End(size);
    Release();
    m_fileSize = size;
    if (!m_readError.empty())
        return;
    for (const GroupUse& use : m_groupUses)
        if (!m_fixesOnly && !m_materials.count(use.material))
            Report(CHECK_MATERIAL_MISSING, use.offset, ChunkId::TRI_MATERIAL, use.chunkOffset,
                   Format("material group of mesh %s names material %s, which no material block defines",
                          Quote(use.object).c_str(), Quote(use.material).c_str()),
                   Finding::MATERIAL, use.material);
    m_keys.End();
    CheckNodes();
    CheckScene();
}
