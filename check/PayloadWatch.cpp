#include "check/PayloadWatch.h"

#include "check/CheckText.h"
#include "check/CheckRules.h"
#include "text/Escape.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr WORD VERTICES = ChunkId::TRI_VERTEXLIST;
constexpr WORD FACES = ChunkId::TRI_FACELIST;
constexpr WORD GROUP = ChunkId::TRI_MATERIAL;
constexpr WORD MAPPING = ChunkId::TRI_MAPPINGCOORS;
constexpr WORD SMOOTHING = ChunkId::TRI_SMOOTH;
constexpr WORD LOCAL = ChunkId::TRI_LOCAL;
constexpr WORD CAMERA_RANGES = ChunkId::CAMERA_RANGES;
constexpr WORD MAP_FILE = ChunkId::MAP_FILENAME;
constexpr WORD KEYFRAMER_HEADER = ChunkId::KEYFRAMER_HEADER;
constexpr WORD NODE_HEADER = ChunkId::OBJ_PARAM;
constexpr WORD NODE_ID = ChunkId::HIERARCHY_POSITION;

bool IsTrack(WORD id)
{
    return CKeyRules::IsTrack(id);
}

// Elements are looked at in blocks of this many: a block with no fault at all is passed after
// one plain pass over it, which the compiler turns into a few vector instructions an element;
// only a block with a fault is gone through one element at a time.
constexpr size_t BLOCK = 64;

// A little-endian word or float's bits as the file stores them, in one load where the machine is
// little-endian.
uint32_t Bits(const BYTE* p)
{
    if constexpr (std::endian::native != std::endian::little)
        return static_cast<uint32_t>(ReadLong(p));
    uint32_t bits;
    std::memcpy(&bits, p, sizeof bits);
    return bits;
}

uint32_t Word(const BYTE* p)
{
    if constexpr (std::endian::native != std::endian::little)
        return ReadWord(p);
    uint16_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Whether any of count floats is not finite: its exponent all ones, which adding one to its
// lowest bit carries into the top bit.
bool AnyNonFinite(const BYTE* bytes, size_t count)
{
    uint32_t any = 0;
    for (size_t k = 0; k < count; ++k)
        any |= (Bits(bytes + 4 * k) & 0x7F800000u) + 0x00800000u;
    return (any & 0x80000000u) != 0;
}

// Whether any of count faces names a vertex at or past vertices, or a corner twice.
bool AnyFaceFault(const BYTE* bytes, size_t count, int64_t vertices)
{
    // A corner is a word: a bound past its range is one no corner reaches.
    const uint32_t bound = static_cast<uint32_t>(std::min<int64_t>(vertices, 0x10000));
    uint32_t any = 0;
    for (size_t i = 0; i < count; ++i) {
        const BYTE* face = bytes + 8 * i;
        const uint32_t a = Word(face), b = Word(face + 2), c = Word(face + 4);
        any |= (a >= bound) | (b >= bound) | (c >= bound) | (a == b) | (b == c) | (a == c);
    }
    return any != 0;
}

bool AnyGroupFacePast(const BYTE* bytes, size_t count, int64_t faces)
{
    const uint32_t bound = static_cast<uint32_t>(std::clamp<int64_t>(faces, 0, 0x10000));
    uint32_t any = 0;
    for (size_t i = 0; i < count; ++i)
        any |= Word(bytes + 2 * i) >= bound;
    return any != 0;
}

} // namespace

CPayloadWatch::CPayloadWatch(CCheckSink& checks, const ChunkFacts& chunk, CBodyReader& body)
    : m_checks(checks), m_chunk(chunk), m_body(body)
{
}

bool CPayloadWatch::Watches(WORD id, bool fixesOnly)
{
    // A local matrix is judged by rules without a fix alone: a float of it that is not finite, a
    // matrix that mirrors; so is the keyframer's segment. A track's count has one.
    if (fixesOnly && (id == LOCAL || id == ChunkId::KEY_FRAMES))
        return false;
    if (id == VERTICES || id == FACES || id == GROUP || id == MAPPING || id == SMOOTHING || id == LOCAL ||
        id == MAP_FILE || id == KEYFRAMER_HEADER || id == NODE_HEADER || id == NODE_ID || IsTrack(id) ||
        id == ChunkId::KEY_FRAMES)
        return true;
    // A camera's ranges and a map block's file name come inside their bodies.
    const PayloadLayout* layout = FindPayloadLayout(id);
    return layout && layout->subChunks;
}

WORD CPayloadWatch::Id() const
{
    // Inside deeper payloads this stays the id of the first-level sub-chunk, because BeginSubChunk
    // records ids at level 1 alone. Back at level 1 it is the chunk's own id again, though m_subId
    // keeps its last value.
    return m_level > 1 ? m_subId : m_chunk.id;
}

LONGLONG CPayloadWatch::Offset() const
{
    return m_level > 1 ? m_subOffset : m_chunk.offset;
}

bool CPayloadWatch::ChecksFloats() const
{
    // Governs the floats that arrive through Field. Vertex and mapping coordinates that arrive
    // through Element are tested there directly.
    const WORD id = Id();
    return m_level == 1 && (id == VERTICES || id == MAPPING || id == LOCAL || IsTrack(id));
}

void CPayloadWatch::BeginPayload(const PayloadLayout&)
{
    ++m_level;
    if (m_level == 1 && IsTrack(m_chunk.id))
        m_checks.m_keys.BeginTrack(m_chunk.id, m_chunk.offset,
                                   !m_checks.m_openNodes.empty() && m_checks.m_bodyDepth == m_checks.m_nodeDepth);
    m_name.clear();
    m_nameLength = 0;
    m_nameDone = false;
    m_rangesSeen = 0;
}

void CPayloadWatch::BeginSubChunk(WORD id, LONGLONG offset, LONG, const PayloadLayout*)
{
    // Only one level of a body's chunks is watched: a camera's ranges, a map block's file name.
    if (m_level == 1) {
        m_subId = id;
        m_subOffset = offset;
    }
}

void CPayloadWatch::EndSubChunk() {}

void CPayloadWatch::NonFinite(LPCTSTR field, float value, LONGLONG offset)
{
    if (FloatFinite(value))
        return;
    // The field name and the float are stored before Add, which raises the count and would make
    // this test false. Later faults only add to the count, so the message shows the first one.
    if (m_nonFinite.count == 0) {
        m_nonFinite.field = field;
        m_nonFinite.real = value;
    }
    m_nonFinite.Add(m_element, 0, offset);
}

void CPayloadWatch::Field(const FieldLayout& field, const ValueNumber* numbers)
{
    const WORD id = Id();
    const LONGLONG end = m_body.Tell();
    const LONGLONG at = end - FieldTypeSize(field.type) * field.count;
    if (field.type == FIELD_FLOAT && ChecksFloats())
        for (int i = 0; i < field.count; ++i)
            NonFinite(field.name, numbers[i].real, at + 4 * i);
    if (m_level == 1 && m_checks.m_keys.InTrack()) {
        if (field.id == FIELD_ID_KEY_COUNT && !m_checks.m_keys.InKey())
            m_checks.m_keys.KeyCount(numbers[0].whole, end);
        else if (field.id == FIELD_ID_FRAME && m_checks.m_keys.InKey())
            m_checks.m_keys.KeyFrame(numbers[0].whole, at);
    } else if (id == ChunkId::KEY_FRAMES && m_level == 1) {
        if (field.id == FIELD_ID_FIRST)
            m_first = numbers[0].whole;
        else if (field.id == FIELD_ID_LAST)
            m_checks.m_keys.Segment(m_first, numbers[0].whole);
    }
    if (id == GROUP && m_level == 1 && field.id == FIELD_ID_COUNT) {
        m_count = numbers[0].whole;
    } else if (id == LOCAL && m_level == 1 && m_axesSeen < 3 && field.type == FIELD_FLOAT && field.count == 3) {
        for (int i = 0; i < 3; ++i)
            m_axes[3 * m_axesSeen + i] = numbers[i].real;
        ++m_axesSeen;
    } else if (id == CAMERA_RANGES && m_level == 2 && m_rangesSeen < 2) {
        m_range[m_rangesSeen++] = numbers[0].real;
    } else if (id == NODE_HEADER && m_level == 1 && field.type == FIELD_NODE) {
        if (!m_checks.m_nodes.empty() && m_checks.m_nodeDepth >= 0) {
            m_checks.m_nodes.back().parent = numbers[0].whole;
            m_checks.m_nodes.back().parentOffset = at;
        }
    } else if (id == NODE_ID && m_level == 1) {
        if (!m_checks.m_nodes.empty() && m_checks.m_nodeDepth >= 0)
            m_checks.m_nodes.back().id = numbers[0].whole;
    }
}

void CPayloadWatch::BeginName(const FieldLayout& field)
{
    m_nameField = field.name;
    m_name.clear();
    m_nameLength = 0;
}

void CPayloadWatch::NamePiece(std::string_view bytes)
{
    // The length counts every byte although the text is capped, because the group count check
    // needs the true size. Pieces of 4000 and 200 bytes leave 4096 bytes in m_name and 4200 in
    // m_nameLength.
    m_nameLength += bytes.size();
    if (m_name.size() < NAME_KEPT)
        m_name.append(bytes.substr(0, NAME_KEPT - m_name.size()));
}

void CPayloadWatch::EndName()
{
    m_nameDone = true;
    const WORD id = Id();
    if (id == MAP_FILE) {
        m_checks.CheckMap(m_name, m_nameLength, Offset() + 6, m_level > 1 ? m_chunk.id : id, m_chunk.offset, Offset());
    } else if (id == GROUP && m_level == 1) {
        if (m_checks.m_groupMaterials.insert(m_name).second)
            m_checks.m_groupUses.push_back(
                CCheckSink::GroupUse{m_name, m_checks.m_object, m_chunk.offset + 6, m_chunk.offset});
    } else if (id == NODE_HEADER && m_level == 1) {
        if (!m_checks.m_nodes.empty() && m_checks.m_nodeDepth >= 0) {
            m_checks.m_nodes.back().name = m_name;
            m_checks.m_nodes.back().named = true;
        }
    }
}

void CPayloadWatch::Faces(uint32_t first, const BYTE* bytes, uint32_t count, LONGLONG offset)
{
    CCheckSink::Mesh& mesh = m_checks.m_mesh;
    // Readers take the faces of a face list straight in a mesh. Where the list's count does not
    // fit its body, the structure's finding says so, and which bytes are faces is the repair's
    // weighing: their corners are not judged.
    const CCheckSink::FaceList& list = m_checks.m_faceList;
    const bool judged = list.offset == m_chunk.offset && list.straight && list.fits;
    const int64_t vertices = mesh.vertices;
    CCheckSink::EarlyFaces* early = nullptr;
    if (judged && vertices < 0) {
        if (mesh.early.empty() || mesh.early.back().offset != m_chunk.offset)
            mesh.early.push_back(CCheckSink::EarlyFaces{m_chunk.offset, -1, 0, 0});
        early = &mesh.early.back();
    }
    const bool pastVertices = judged && vertices > 0;
    // Where corners are judged against known vertices, or not at all, a block without a fault
    // is passed at once; against vertices not known yet every face counts.
    const int64_t bound = pastVertices ? vertices : INT64_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        if (!early && i % BLOCK == 0) {
            const size_t n = std::min<size_t>(BLOCK, count - i);
            if (!AnyFaceFault(bytes + 8 * size_t{i}, n, bound)) {
                i += static_cast<uint32_t>(n) - 1;
                continue;
            }
        }
        const BYTE* face = bytes + 8 * size_t{i};
        const int64_t a = ReadWord(face), b = ReadWord(face + 2), c = ReadWord(face + 4);
        const bool degenerate = a == b || b == c || a == c;
        const int64_t highest = std::max(a, std::max(b, c));
        if (early) {
            if (highest > early->maxIndex) {
                early->maxIndex = highest;
                early->maxFace = first + i;
                early->maxFaceOffset = offset + 8 * LONGLONG{i};
            }
        } else if (pastVertices && FacePastVertices(a, b, c, vertices)) {
            m_faceVertex.Add(first + i, highest, offset + 8 * LONGLONG{i});
        }
        if (degenerate)
            m_degenerate.Add(first + i, a == b || a == c ? a : b, offset + 8 * LONGLONG{i});
    }
    // Where the corners' points are known: the vertex list came first, and the scene keeps its
    // points while the mesh is open.
    if (pastVertices)
        if (const std::span<const float> points = m_checks.MeshPoints(); !points.empty())
            FindZeroAreaFaces(bytes, count, first, points, m_zeroArea);
}

void CPayloadWatch::GroupFaces(uint32_t first, const BYTE* bytes, uint32_t count, LONGLONG offset)
{
    if (!InJudgedList() || !m_checks.m_faceList.straight)
        return;
    const int64_t faces = m_checks.m_faceList.faces;
    for (uint32_t i = 0; i < count; ++i) {
        if (i % BLOCK == 0) {
            const size_t n = std::min<size_t>(BLOCK, count - i);
            if (!AnyGroupFacePast(bytes + 2 * size_t{i}, n, faces)) {
                i += static_cast<uint32_t>(n) - 1;
                continue;
            }
        }
        const int64_t face = ReadWord(bytes + 2 * size_t{i});
        if (GroupFacePast(face, faces))
            m_groupFace.Add(first + i, face, offset + 2 * LONGLONG{i});
    }
}

// Elements of floats alone, floats to an element: the bits of each are judged, and the few that
// are not finite are named one by one.
void CPayloadWatch::NonFiniteRun(uint32_t first, const BYTE* bytes, uint32_t count, int floats, LONGLONG offset)
{
    static const LPCTSTR vertex[] = {"x", "y", "z"};
    static const LPCTSTR mapping[] = {"u", "v"};
    const LPCTSTR* names = floats == 3 ? vertex : mapping;
    const size_t total = size_t{count} * static_cast<size_t>(floats);
    for (size_t k = 0; k < total; ++k) {
        if (k % BLOCK == 0 && !AnyNonFinite(bytes + 4 * k, std::min(BLOCK, total - k))) {
            k += std::min(BLOCK, total - k) - 1;
            continue;
        }
        const uint32_t bits = Bits(bytes + 4 * k);
        if (FloatBitsFinite(bits))
            continue;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        m_element = first + static_cast<uint32_t>(k / static_cast<size_t>(floats));
        NonFinite(names[k % static_cast<size_t>(floats)], value, offset + 4 * static_cast<LONGLONG>(k));
    }
}

void CPayloadWatch::ElementRun(uint32_t first, const BYTE* bytes, uint32_t count)
{
    if (m_level == 1) {
        const LONGLONG offset = m_body.Tell() - LONGLONG{count} * m_elementSize;
        switch (Id()) {
        case FACES:
            Faces(first, bytes, count, offset);
            break;
        case GROUP:
            GroupFaces(first, bytes, count, offset);
            break;
        case VERTICES:
            NonFiniteRun(first, bytes, count, 3, offset);
            break;
        case MAPPING:
            NonFiniteRun(first, bytes, count, 2, offset);
            break;
        default:
            break;
        }
    }
    m_element = first + count - 1;
}

void CPayloadWatch::BeginElements(const PayloadLayout& layout)
{
    // A list in a sub-chunk must not replace the size used for the chunk's own elements.
    if (m_level == 1)
        m_elementSize = ElementSize(layout);
}

void CPayloadWatch::EndElements(uint32_t count)
{
    if (m_level != 1)
        return;
    const bool lost = m_chunk.payload.kind == PayloadFacts::ARRAY && m_chunk.payload.count > 0 && count == 0;
    m_elementsDone = true;
    CCheckSink::Mesh& mesh = m_checks.m_mesh;
    if (Id() == FACES && m_checks.m_faceList.offset == m_chunk.offset)
        m_checks.m_faceList.faces = count;
    if (Id() == FACES)
        m_faces = count;
    // What a mesh holds is what stands straight in it.
    if (mesh.depth < 0 || m_checks.m_bodyDepth != mesh.depth)
        return;
    switch (Id()) {
    case VERTICES:
        mesh.vertices = count;
        // None of its vertices is whole: the structure's finding says so, and the faces that
        // named them go with it.
        mesh.verticesLost = lost;
        break;
    case FACES:
        mesh.faces = count;
        mesh.facesOffset = m_chunk.offset;
        break;
    case MAPPING:
        mesh.mapping = count;
        mesh.mappingOffset = m_chunk.offset;
        break;
    default:
        break;
    }
}

// A chunk straight in a face list whose faces were counted and whose count fits its body: where its
// faces are known (in one that does not fit, the repair drops what follows the faces).
bool CPayloadWatch::InJudgedList() const
{
    const CCheckSink::FaceList& list = m_checks.m_faceList;
    return list.depth >= 0 && m_checks.m_bodyDepth == list.depth && list.fits && list.faces >= 0;
}

std::string CPayloadWatch::More(uint32_t count, LPCTSTR what) const
{
    // The message already describes the first fault: a count of 5 adds "(and 4 more faces)" and a
    // count of 1 adds nothing.
    return count > 1 ? Format(" (and %u more %s)", count - 1, what) : std::string();
}

void CPayloadWatch::EndPayload()
{
    --m_level;
    if (m_level == 0 && m_checks.m_keys.InTrack())
        m_checks.m_keys.EndTrack();
    if (m_level == 1 && m_subId == CAMERA_RANGES && m_rangesSeen == 2) {
        if (!(m_range[1] > m_range[0]))
            m_checks.Report(CHECK_CAMERA_RANGE, m_subOffset + 6, m_chunk.id, m_chunk.offset,
                            Format("camera %s: far range %s is not past near range %s",
                                   Quote(m_checks.m_object).c_str(), FloatText(m_range[1]).c_str(),
                                   FloatText(m_range[0]).c_str()),
                            Finding::OBJECT, m_checks.m_object);
        m_rangesSeen = 0;
    }
    if (m_level == 0)
        ReportFaults();
}

void CPayloadWatch::ReportFaults()
{
    CCheckSink& checks = m_checks;
    const std::string mesh = Quote(checks.m_object);
    const WORD id = m_chunk.id;
    const LONGLONG chunk = m_chunk.offset;
    const LONGLONG body = m_body.End() - m_body.Start();
    const Finding::Subject object = Finding::OBJECT;
    if (m_faceVertex.count)
        checks.ReportFaceVertex(chunk, m_faceVertex.offset, m_faceVertex.element, m_faceVertex.value,
                                checks.m_mesh.vertices, m_faceVertex.count);
    if (m_degenerate.count)
        checks.Report(CHECK_DEGENERATE_FACE, m_degenerate.offset, id, chunk,
                      Format("face %u of mesh %s names vertex %lld twice%s", m_degenerate.element, mesh.c_str(),
                             static_cast<long long>(m_degenerate.value), More(m_degenerate.count, "faces").c_str()),
                      object, checks.m_object);
    if (m_zeroArea.count) {
        // Faces naming a corner twice have no area either: where those and these are all the
        // list holds, the mesh shows nothing.
        const bool none = m_faces > 0 && m_zeroArea.count + m_degenerate.count >= m_faces;
        const LONGLONG at = chunk + 8 + 8 * LONGLONG{m_zeroArea.first};
        const char* how = m_zeroArea.firstIsPoint ? "are one point" : "lie on one line";
        Finding finding =
            none ? checks.Make(CHECK_ZERO_AREA, at, id, chunk,
                               m_faces == 1 ? Format("the one face of mesh %s has no area: its corners %s", mesh.c_str(), how)
                                            : Format("none of the %u faces of mesh %s has area: face %u's corners %s",
                                                     m_faces, mesh.c_str(), m_zeroArea.first, how),
                               object, checks.m_object)
                 : checks.Make(CHECK_ZERO_AREA, at, id, chunk,
                               Format("face %u of mesh %s has no area: its corners %s%s", m_zeroArea.first,
                                      mesh.c_str(), how, More(m_zeroArea.count, "faces").c_str()),
                               object, checks.m_object);
        if (none)
            finding.severity = SEVERITY_ERROR;
        checks.Add(std::move(finding));
    }
    if (m_groupFace.count)
        checks.Report(CHECK_GROUP_FACE, m_groupFace.offset, id, chunk,
                      Format("material group %s names face %lld, past the %lld of mesh %s%s", Quote(m_name).c_str(),
                             static_cast<long long>(m_groupFace.value), static_cast<long long>(checks.m_faceList.faces),
                             mesh.c_str(), More(m_groupFace.count, "faces").c_str()),
                      object, checks.m_object);
    if (m_nonFinite.count) {
        const PayloadLayout* layout = FindPayloadLayout(id);
        const std::string where =
            layout && layout->count != COUNT_NONE ? Format("%s %u", layout->element, m_nonFinite.element)
                                                  : std::string(layout ? layout->what : "payload");
        const std::string of = checks.m_objectDepth >= 0 ? " of mesh " + mesh : std::string();
        checks.Report(CHECK_NON_FINITE, m_nonFinite.offset, id, chunk,
                      Format("%s%s has %s = %s%s", where.c_str(), of.c_str(), m_nonFinite.field,
                             FloatText(m_nonFinite.real).c_str(), More(m_nonFinite.count, "floats").c_str()),
                      checks.m_objectDepth >= 0 ? object : Finding::NONE, checks.m_objectDepth >= 0 ? checks.m_object : "",
                      // The repair sets those of vertices and mapping coordinates to 0.
                      id == VERTICES || id == MAPPING ? CCheckSink::AS_THE_RULE : CCheckSink::NOT_FIXED);
    }
    if (id == GROUP && m_nameDone && m_count >= 0) {
        const LONGLONG expected = static_cast<LONGLONG>(m_nameLength) + 1 + 2 + 2 * m_count;
        if (expected != body) {
            const LONGLONG room = body - static_cast<LONGLONG>(m_nameLength) - 3;
            checks.Report(CHECK_GROUP_COUNT, chunk + 6 + static_cast<LONGLONG>(m_nameLength) + 1, id, chunk,
                          Format("material group %s of mesh %s counts %lld faces, its length holds %lld%s",
                                 Quote(m_name).c_str(), mesh.c_str(), static_cast<long long>(m_count),
                                 static_cast<long long>(room / 2), room % 2 ? " and a byte" : ""),
                          object, checks.m_object);
        }
    }
    if (id == SMOOTHING && InJudgedList() && body != SmoothingBytes(checks.m_faceList.faces))
        checks.Report(CHECK_SMOOTHING_COUNT, chunk, id, chunk,
                      Format("smoothing list of mesh %s has %lld bytes, not 4 for each of its %lld faces", mesh.c_str(),
                             static_cast<long long>(body), static_cast<long long>(checks.m_faceList.faces)),
                      object, checks.m_object);
    if (id == KEYFRAMER_HEADER) {
        const LONGLONG least = m_nameDone ? NamedMinimumBody(id, static_cast<int64_t>(m_nameLength)) : body + 1;
        // The smallest body of all is the vocabulary's, judged with the chunk's line.
        if (body >= GetMinimumBody(id) && body < least)
            checks.Report(CHECK_SHORT_BODY, chunk, id, chunk,
                          Format("[%x] %s: a body of %lld bytes, short of the %lld of its revision, name and length", id,
                                 GetReportName(id), static_cast<long long>(body), static_cast<long long>(least)),
                          Finding::NONE, {}, CCheckSink::AS_THE_RULE, least);
    }
    if (id == LOCAL && m_axesSeen == 3) {
        const float* m = m_axes;
        const double det = double(m[0]) * (double(m[4]) * m[8] - double(m[5]) * m[7]) -
                           double(m[1]) * (double(m[3]) * m[8] - double(m[5]) * m[6]) +
                           double(m[2]) * (double(m[3]) * m[7] - double(m[4]) * m[6]);
        if (det < 0)
            checks.Report(CHECK_MIRRORED, chunk + 6, id, chunk,
                          Format("local matrix of mesh %s has determinant %s: it mirrors, and its normals flip",
                                 mesh.c_str(), FloatText(static_cast<float>(det)).c_str()),
                          object, checks.m_object);
    }
}

// A track's keys are the elements whose fields vary: each is judged whole or cut as it ends.
void CPayloadWatch::BeginElement(uint32_t index)
{
    m_element = index;
    if (m_level == 1 && m_checks.m_keys.InTrack())
        m_checks.m_keys.BeginKey();
}

void CPayloadWatch::EndElement()
{
    if (m_level == 1 && m_checks.m_keys.InKey())
        m_checks.m_keys.EndKey(m_body.Tell());
}

void CPayloadWatch::Note(std::string_view)
{
    // The decoder notes a key's field that the body cuts.
    if (m_level == 1 && m_checks.m_keys.InKey())
        m_checks.m_keys.KeyFault();
}
