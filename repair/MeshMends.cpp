// The repair's mends of what the checks find wrong inside a mesh, the fixes of the rule book's
// findings (check/Checks.h), each said with its rule's id: faces that name a vertex past their mesh go,
// and their face list's material groups and smoothing list are renumbered to match; a group's
// face number past its face list goes; a smoothing list gets one word per face, padded with 0
// (no group) or cut; a float of a vertex or a mapping coordinate that is not finite becomes 0.
// A mesh whose faces come with no vertex list (or one of none) after them goes whole. Nothing is
// invented: what goes is what names nothing, and a 0 stands for no value.
#include "repair/RepairSink.h"

#include "check/Checks.h"
#include "check/CheckRules.h"
#include "reader/BodyReader.h"
#include "reader/ChunkBytes.h"
#include "text/Escape.h"
#include "values/PayloadLayouts.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr WORD MESH = ChunkId::OBJ_TRIMESH, FACES = ChunkId::TRI_FACELIST;
constexpr int FACE_SIZE = 8;

std::string Number(LONGLONG value) { return std::to_string(value); }
std::string Plural(LONGLONG count, const char* one, const char* more)
{
    return Number(count) + " " + (count == 1 ? one : more);
}
// " (and 2 more faces)" where there are more than the first.
std::string More(LONGLONG count, const char* one, const char* more)
{
    return count > 1 ? " (and " + Number(count - 1) + " more " + (count == 2 ? one : more) + ")" : std::string();
}
std::string LengthChange(LONG from, LONGLONG to)
{
    return "length " + std::to_string(static_cast<uint32_t>(from)) + " to " + Number(to);
}

LPCTSTR Id(CheckId check) { return g_checks[check].id; }

float FloatAt(const unsigned char* bytes)
{
    const uint32_t bits = static_cast<uint32_t>(ReadLong(bytes));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// A face list straight in a mesh, the innermost open container: where the checks count a
// group's and a smoothing list's faces.
bool CRepairSink::InMeshFaceList() const
{
    const size_t size = m_open.Size();
    return size >= 3 && m_open[size - 1].id == FACES && m_open[size - 2].id == MESH;
}

LONG CRepairSink::CopyFaces(CBodyReader& body, LONG count, LONGLONG listOffset, LONGLONG countAt)
{
    m_faceMap.clear();
    // The faces go that the face-vertex finding of the list judged, by the vertices it counted
    // (a vertex list after the faces included).
    const Finding* fix = FixAt(CHECK_FACE_VERTEX, listOffset);
    const int64_t vertices = fix ? fix->bound : -1;
    LONG kept = 0, dropped = 0, firstFace = 0, firstVertex = 0;
    constexpr size_t PER_BLOCK = sizeof m_block / FACE_SIZE;
    for (LONG face = 0; face < count && m_failed == SOUND;) {
        const size_t n = std::min<size_t>(PER_BLOCK, static_cast<size_t>(count - face));
        if (!Read(body, m_block, n * FACE_SIZE))
            return kept;
        if (vertices < 0) {
            // No face of the list names a vertex past its mesh's.
            m_out.Write(m_block, n * FACE_SIZE);
            kept += static_cast<LONG>(n);
            face += static_cast<LONG>(n);
            continue;
        }
        size_t run = 0;  // the first face of the block not written yet
        for (size_t i = 0; i < n; ++i) {
            const unsigned char* corners = m_block + i * FACE_SIZE;
            const LONG a = ReadWord(corners), b = ReadWord(corners + 2), c = ReadWord(corners + 4);
            const LONG at = face + static_cast<LONG>(i);
            if (!FacePastVertices(a, b, c, vertices)) {
                if (dropped > 0)
                    m_faceMap[static_cast<size_t>(at)] = static_cast<WORD>(kept);
                ++kept;
                continue;
            }
            if (dropped++ == 0) {
                firstFace = at;
                firstVertex = std::max({a, b, c});
                // The faces before this one keep their numbers.
                m_faceMap.resize(static_cast<size_t>(count));
                for (LONG j = 0; j < at; ++j)
                    m_faceMap[static_cast<size_t>(j)] = static_cast<WORD>(j);
            }
            m_faceMap[static_cast<size_t>(at)] = NO_FACE;
            m_out.Write(m_block + run * FACE_SIZE, (i - run) * FACE_SIZE);
            run = i + 1;
        }
        m_out.Write(m_block + run * FACE_SIZE, (n - run) * FACE_SIZE);
        face += static_cast<LONG>(n);
    }
    if (dropped == 0)
        return kept;
    m_out.PatchWord(countAt, static_cast<WORD>(kept));
    m_mapList = m_open.Size() - 1;
    m_mapListed = count;
    Change(listOffset, FACES,
           "face " + Number(firstFace) + " names vertex " + Number(firstVertex) + ", past the " +
               Plural(static_cast<LONGLONG>(vertices), "vertex", "vertices") + " of its mesh" + More(dropped, "face", "faces"),
           (dropped == 1 ? "dropped, count " : "those faces dropped, count ") + Number(count) + " lowered to " +
               Number(kept),
           Id(CHECK_FACE_VERTEX));
    return kept;
}

LONG CRepairSink::CopyGroupEntries(const ChunkFacts& chunk, CBodyReader& body, LONG count, LONGLONG countAt)
{
    if (!InMeshFaceList()) {
        Copy(body, 2 * LONGLONG{count});
        return count;
    }
    const bool mapped = m_mapList == m_open.Size() - 1;
    const LONG limit = mapped ? m_mapListed : m_meshes.back().faces;
    LONG kept = 0, past = 0, gone = 0, renumbered = 0, firstEntry = 0, firstFace = 0;
    constexpr size_t PER_BLOCK = sizeof m_block / 2;
    for (LONG entry = 0; entry < count && m_failed == SOUND;) {
        const size_t n = std::min<size_t>(PER_BLOCK, static_cast<size_t>(count - entry));
        if (!Read(body, m_block, n * 2))
            return kept;
        size_t out = 0;  // the entries kept are moved to the block's front
        for (size_t i = 0; i < n; ++i) {
            const LONG face = ReadWord(m_block + 2 * i);
            if (GroupFacePast(face, limit)) {
                if (past++ == 0) {
                    firstEntry = entry + static_cast<LONG>(i);
                    firstFace = face;
                }
                continue;
            }
            const WORD number = mapped ? m_faceMap[static_cast<size_t>(face)] : static_cast<WORD>(face);
            if (number == NO_FACE) {
                ++gone;
                continue;
            }
            renumbered += number != face;
            m_block[2 * out] = static_cast<unsigned char>(number);
            m_block[2 * out + 1] = static_cast<unsigned char>(number >> 8);
            ++out;
        }
        m_out.Write(m_block, 2 * out);
        kept += static_cast<LONG>(out);
        entry += static_cast<LONG>(n);
    }
    if (kept == count && renumbered == 0)
        return kept;
    if (kept != count)
        m_out.PatchWord(countAt, static_cast<WORD>(kept));
    const LONGLONG before = chunk.rest + 2 + 2 * LONGLONG{count} - chunk.offset;
    const LONGLONG after = chunk.rest - m_groupNameCut + 2 + 2 * LONGLONG{kept} - chunk.offset;
    // The count and length, said on the last line, once.
    const std::string sizes = kept == count ? std::string()
                                            : ": count " + Number(count) + " lowered to " + Number(kept) + ", " +
                                                  LengthChange(static_cast<LONG>(before), after);
    if (past > 0)
        Change(chunk.offset, chunk.id,
               "entry " + Number(firstEntry) + " names face " + Number(firstFace) + ", past the " +
                   Plural(limit, "face", "faces") + " of its face list" + More(past, "entry", "entries"),
               (past == 1 ? "dropped from the group" : "those entries dropped from the group") +
                   (gone + renumbered > 0 ? std::string() : sizes),
               FoundId(CHECK_GROUP_FACE, chunk.offset));
    if (gone + renumbered > 0)
        Change(chunk.offset, chunk.id,
               "its face list dropped " + Plural(m_mapListed - m_meshes.back().faces, "face", "faces"),
               (gone > 0 ? "the " + Plural(gone, "entry", "entries") +
                               (m_mapListed - m_meshes.back().faces == 1 ? " naming it" : " naming them") + " dropped" +
                               (renumbered > 0 ? ", the rest renumbered" : "")
                         : std::string("its face numbers renumbered")) +
                   sizes,
               Id(CHECK_FACE_VERTEX));
    return kept;
}

void CRepairSink::AddSmoothing(const ChunkFacts& chunk, CBodyReader& body)
{
    const LONG faces = m_meshes.back().faces;
    const bool mapped = m_mapList == m_open.Size() - 1;
    const LONG listed = mapped ? m_mapListed : faces;
    const LONGLONG size = chunk.size - HEADER_SIZE;
    // A list its face list's faces left as it was is mended where the rule book found it wrong.
    if (!mapped && (size == SmoothingBytes(faces) || !FixAt(CHECK_SMOOTHING_COUNT, chunk.offset))) {
        m_out.WriteHeader(chunk.id, chunk.size);
        Copy(body, size);
        return;
    }
    // Judged against the faces its face list listed: the words of dropped faces go with them.
    const bool counted = size == SmoothingBytes(listed);
    const std::string reason = counted ? "its face list dropped " + Plural(listed - faces, "face", "faces")
                                       : Number(size) + (size == 1 ? " byte" : " bytes") + " for the " +
                                             Plural(listed, "face", "faces") + " of its face list";
    LPCTSTR check = Id(counted ? CHECK_FACE_VERTEX : CHECK_SMOOTHING_COUNT);
    if (faces == 0) {
        Change(chunk.offset, chunk.id, reason, "no face left for it: dropped", check);
        return;
    }
    const LONGLONG length = HEADER_SIZE + SmoothingBytes(faces);
    m_out.WriteHeader(chunk.id, static_cast<LONG>(length));
    const LONG words = static_cast<LONG>(std::min<LONGLONG>(size / 4, listed));
    // The copy's word at each place against the input's there: the bytes may come out the same
    // (a dropped face's word equal to the next one's, a word padded with the 0 it had).
    const bool keepsLength = length == chunk.size;
    bool same = keepsLength;
    m_smoothingWords.clear();
    LONG written = 0, gone = 0;
    constexpr size_t PER_BLOCK = sizeof m_block / 4;
    for (LONG word = 0; word < words && m_failed == SOUND;) {
        const size_t n = std::min<size_t>(PER_BLOCK, static_cast<size_t>(words - word));
        if (!Read(body, m_block, n * 4))
            return;
        if (keepsLength)
            m_smoothingWords.insert(m_smoothingWords.end(), m_block, m_block + n * 4);
        size_t out = 0;
        for (size_t i = 0; i < n; ++i) {
            if (mapped && m_faceMap[static_cast<size_t>(word) + i] == NO_FACE) {
                ++gone;
                continue;
            }
            if (out != i)
                std::memmove(m_block + 4 * out, m_block + 4 * i, 4);
            ++out;
        }
        if (same)
            same = std::memcmp(m_block, m_smoothingWords.data() + 4 * static_cast<size_t>(written), 4 * out) == 0;
        m_out.Write(m_block, 4 * out);
        written += static_cast<LONG>(out);
        word += static_cast<LONG>(n);
    }
    const LONG padded = faces - written;
    // A list that keeps its length had a word for every face the copy keeps, all read above: the
    // input's words at the padded places must be 0.
    same = same && m_smoothingWords.size() == 4 * static_cast<size_t>(faces) &&
           std::all_of(m_smoothingWords.begin() + 4 * static_cast<ptrdiff_t>(written), m_smoothingWords.end(),
                       [](unsigned char byte) { return byte == 0; });
    std::memset(m_block, 0, sizeof m_block);
    for (LONGLONG left = 4 * LONGLONG{padded}; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<LONGLONG>(left, sizeof m_block));
        m_out.Write(m_block, n);
        left -= static_cast<LONGLONG>(n);
    }
    // The faces dropped took the list's fault away with them: the copy holds its bytes as they were.
    if (same)
        return;
    std::string action;
    if (gone > 0)
        action = "the words of the dropped faces dropped";
    if (padded > 0)
        action += (action.empty() ? "" : ", ") + std::string("padded with 0 (no group) for ") +
                  Plural(padded, "face", "faces");
    if (length != chunk.size)
        action += (action.empty() ? "" : ", ") + LengthChange(chunk.size, length);
    // The words the faces kept had, and no more: the copy holds the list as it was.
    if (action.empty())
        return;
    Change(chunk.offset, chunk.id, reason, action, check);
}

void CRepairSink::CopyFloats(const ChunkFacts& chunk, CBodyReader& body, LONG count, int elementSize)
{
    if (!FixAt(CHECK_NON_FINITE, chunk.offset)) {
        Copy(body, LONGLONG{count} * elementSize);
        return;
    }
    const int floats = elementSize / 4;
    LONG bad = 0, firstElement = 0;
    int firstField = 0;
    float firstValue = 0;
    const size_t perBlock = sizeof m_block / static_cast<size_t>(elementSize);
    for (LONG element = 0; element < count && m_failed == SOUND;) {
        const size_t n = std::min<size_t>(perBlock, static_cast<size_t>(count - element));
        const size_t bytes = n * static_cast<size_t>(elementSize);
        if (!Read(body, m_block, bytes))
            return;
        // A pass over the bits first, branch-free: the floats of a sound list are looked at no
        // further.
        uint32_t notFinite = 0;
        for (size_t at = 0; at + 4 <= bytes; at += 4) {
            uint32_t bits;
            std::memcpy(&bits, m_block + at, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            bits = __builtin_bswap32(bits);  // the file's words are little-endian
#endif
            notFinite |= static_cast<uint32_t>(!FloatBitsFinite(bits));
        }
        for (size_t i = 0; i < n && notFinite; ++i)
            for (int f = 0; f < floats; ++f) {
                unsigned char* at = m_block + i * static_cast<size_t>(elementSize) + 4 * static_cast<size_t>(f);
                const float value = FloatAt(at);
                if (FloatFinite(value))
                    continue;
                if (bad++ == 0) {
                    firstElement = element + static_cast<LONG>(i);
                    firstField = f;
                    firstValue = value;
                }
                std::memset(at, 0, 4);
            }
        m_out.Write(m_block, bytes);
        element += static_cast<LONG>(n);
    }
    if (bad == 0)
        return;
    const PayloadLayout* layout = FindPayloadLayout(chunk.id);
    static const char* const xyz[] = {"x", "y", "z"};
    static const char* const uv[] = {"u", "v"};
    const char* field = floats == 2 ? uv[firstField] : xyz[firstField % 3];
    Change(chunk.offset, chunk.id,
           std::string(layout ? layout->element : "element") + " " + Number(firstElement) + " has " + field + " = " +
               FloatText(firstValue) + More(bad, "float", "floats"),
           "set to 0", Id(CHECK_NON_FINITE));
}

void CRepairSink::DropFacesWithoutVertices(const Open& mesh)
{
    const Mesh& kept = m_meshes.back();
    m_out.Truncate(mesh.outOffset);
    m_copyHolds.meshes -= 1;
    m_copyHolds.faces -= kept.faces;
    // Its faces may have gone already, named past the vertices that a vertex list after them took.
    Change(mesh.offset, mesh.id,
           (kept.faces > 0 ? "its " + Plural(kept.faces, "face has", "faces have") : std::string("its faces have")) +
               (kept.vertices < 0 ? " no vertex list" : " a vertex list of none"),
           "dropped", FoundId(CHECK_FACES_WITHOUT_VERTICES, mesh.offset));
}
