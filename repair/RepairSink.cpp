#include "repair/RepairSink.h"

#include "check/CheckRules.h"
#include "check/Checks.h"
#include "check/KeyRules.h"
#include "reader/BodyReader.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkVocabulary.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using ChunkId::MAT_BLOCK;
constexpr WORD OBJECT = ChunkId::EDIT_OBJECT, MESH = ChunkId::OBJ_TRIMESH, VERTICES = ChunkId::TRI_VERTEXLIST,
               FACES = ChunkId::TRI_FACELIST, MATERIAL_GROUP = ChunkId::TRI_MATERIAL, MAPPING = ChunkId::TRI_MAPPINGCOORS,
               SMOOTHING = ChunkId::TRI_SMOOTH, MATERIAL_NAME = ChunkId::MAT_NAME,
               MAP_FILE = ChunkId::MAP_FILENAME, NODE_PARAM = ChunkId::OBJ_PARAM;
constexpr int FACE_SIZE = 8;
// The bytes of a name that a 64-byte name field holds, its 0 aside.
constexpr LONGLONG LONG_NAME_BYTES = 63;

// A length of the copy, which never exceeds the input's, as the 32-bit field holds it.
LONG AsLength(LONGLONG value) { return static_cast<LONG>(static_cast<uint32_t>(value)); }

std::string Number(LONGLONG value) { return std::to_string(value); }
// A length field as the count of bytes it stands for: one of 2^31 or more is that many.
std::string Length(LONG length) { return std::to_string(static_cast<uint32_t>(length)); }
std::string Bytes(LONGLONG count) { return Number(count) + (count == 1 ? " byte" : " bytes"); }
std::string LengthBytes(LONG length) { return Length(length) + (length == 1 ? " byte" : " bytes"); }
std::string LengthChange(LONG from, LONGLONG to) { return "length " + Length(from) + " to " + Number(to); }
// "count 32 lowered to 18, length 264 to 150", each part only where it changed.
std::string CountAndLength(LONG count, LONG kept, LONG length, LONGLONG newLength)
{
    std::string text = count == kept ? std::string() : "count " + Number(count) + " lowered to " + Number(kept);
    if (newLength != length)
        text += (text.empty() ? "" : ", ") + LengthChange(length, newLength);
    return text;
}
// Fewer than 6 bytes left in a body, where the next header would stand.
std::string Slack(LONGLONG left)
{
    return Bytes(left) + " left where a 6-byte header is expected (slack)";
}
std::string Hex(LONGLONG offset)
{
    char text[32];
    std::snprintf(text, sizeof text, "#%llX", static_cast<unsigned long long>(offset));
    return text;
}
std::string CutReason(LONGLONG there, LONG length)
{
    return "cut by the file's end (" + Number(there) + " of its " + LengthBytes(length) + " are there)";
}

} // namespace

void CRepairSink::COpenStack::Push(const Open& entry)
{
    if (m_size == m_blocks.size() * BLOCK)
        m_blocks.push_back(std::make_unique<Open[]>(BLOCK));
    (*this)[m_size++] = entry;
}

CRepairSink::CRepairSink(LONGLONG size, CCopyWriter& out, CRepairReport& report)
    : m_out(out), m_report(report), m_size(size)
{
}

CRepairSink::Outcome CRepairSink::GetOutcome() const
{
    if (m_failed != SOUND)
        return m_failed;
    return m_changes > 0 ? REPAIRED : SOUND;
}

void CRepairSink::Fail(Outcome outcome, std::string why)
{
    SayDropped();
    if (m_failed == SOUND) {
        m_failed = outcome;
        m_failure = std::move(why);
    }
    // Nothing more of the input is needed, nor copied.
    m_ignoreBelow = -1;
    Refuse(REFUSAL_COPY);
}

void CRepairSink::Change(LONGLONG offset, int id, std::string reason, std::string action, LPCTSTR check)
{
    RepairNote note;
    note.check = check;
    note.offset = offset;
    note.id = id;
    note.name = id == RepairNote::NO_ID ? nullptr : GetReportName(static_cast<WORD>(id));
    note.reason = std::move(reason);
    note.action = std::move(action);
    Note(note);
    ++m_changes;
    m_report.Add(note);
}

void CRepairSink::SayTextTransfer(const TextTransfer& transfer)
{
    if (transfer.kind == TextTransfer::ADDED)
        Change(transfer.first, RepairNote::NO_ID, TransferReason(transfer), TransferAction(transfer));
    else if (transfer.kind == TextTransfer::REMOVED)
        Warning(transfer.first, RepairNote::NO_ID, TransferReason(transfer));
}

void CRepairSink::Warning(LONGLONG offset, int id, std::string reason)
{
    RepairNote note;
    note.kind = RepairNote::WARNING;
    note.offset = offset;
    note.id = id;
    note.name = id == RepairNote::NO_ID ? nullptr : GetReportName(static_cast<WORD>(id));
    note.reason = std::move(reason);
    Note(note);
    ++m_warnings;
    m_report.Add(note);
}

// The note names the innermost open object or material it lies in, or is.
void CRepairSink::Note(RepairNote& note)
{
    const Owner* owner = nullptr;
    RepairNote::Owner kind = RepairNote::NO_OWNER;
    if (m_object.index != SIZE_MAX) {
        owner = &m_object;
        kind = RepairNote::OBJECT;
    }
    if (m_material.index != SIZE_MAX && (!owner || m_material.index > owner->index)) {
        owner = &m_material;
        kind = RepairNote::MATERIAL;
    }
    if (m_node.index != SIZE_MAX && (!owner || m_node.index > owner->index)) {
        owner = &m_node;
        kind = RepairNote::NODE;
    }
    if (!owner || note.offset == RepairNote::NO_OFFSET)
        return;
    const Open& entry = m_open[owner->index];
    note.owner = kind;
    note.ownerName.assign(owner->name, owner->size);
    note.own = note.offset == LONGLONG{entry.offset} && note.id == entry.id;
}

// The name that opens bytes (up to its 0, or all of them), cut as every name shown is: bytes
// holds its first NAME_KEPT bytes, one past what is shown, so that a cut name is known.
void CRepairSink::Name(Owner& owner, size_t index, const unsigned char* bytes, size_t count)
{
    const void* zero = std::memchr(bytes, 0, count);
    const size_t n = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - bytes) : count;
    owner.index = index;
    const char* end = WriteCutName(owner.name, std::string_view(reinterpret_cast<const char*>(bytes), n), n);
    owner.size = static_cast<size_t>(end - owner.name);
}

// A container dropped whole before its lines come: its note waits for what it held, said when
// it closes.
void CRepairSink::DropWhole(LONGLONG offset, WORD id, std::string reason, int depth, LONGLONG end)
{
    if (m_failed != SOUND)
        return;
    m_drop = RepairNote{};
    m_drop.offset = offset;
    m_drop.id = id;
    m_drop.name = GetReportName(id);
    m_drop.reason = std::move(reason);
    Note(m_drop);
    m_dropSaid = false;
    m_heldCount = 0;
    m_heldMore = 0;
    Ignore(depth, end);
}

void CRepairSink::SayDropped()
{
    if (m_dropSaid)
        return;
    m_dropSaid = true;
    std::string held;
    for (int i = 0; i < m_heldCount; ++i) {
        if (i > 0)
            held += i == m_heldCount - 1 && m_heldMore == 0 ? " and " : ", ";
        held += GetReportName(m_held[i].id);
        if (m_held[i].named) {
            held += " \"";
            held.append(m_held[i].name, m_held[i].size);
            held += '"';
        }
    }
    if (m_heldMore > 0)
        held += ", and " + Number(m_heldMore) + " more " + (m_heldMore == 1 ? "chunk" : "chunks");
    m_drop.action = held.empty() ? "dropped" : "dropped with " + held;
    m_drop.held = std::move(held);
    ++m_changes;
    m_report.Add(m_drop);
}

void CRepairSink::Count(RepairHoldings& holds, WORD id, int by)
{
    switch (id) {
    case OBJECT:
        holds.objects += by;
        break;
    case MESH:
        holds.meshes += by;
        break;
    case MAT_BLOCK:
        holds.materials += by;
        break;
    default:
        if (IsNodeChunk(id))
            holds.nodes += by;
        break;
    }
}

// A chunk of the input that the walk opened: what it counts for, faces as far as their bytes
// are there.
void CRepairSink::CountInput(const ChunkFacts& chunk)
{
    Count(m_inputHolds, chunk.id, 1);
    if (chunk.id == FACES && chunk.payload.kind == PayloadFacts::ARRAY) {
        const LONGLONG room = std::min(chunk.offset + chunk.size, m_size) - (chunk.payload.offset + 2);
        m_inputHolds.faces += std::min<LONGLONG>(chunk.payload.count, std::max<LONGLONG>(0, room) / FACE_SIZE);
        m_inputHolds.declaredFaces += chunk.payload.count;
    }
}

// Where the walk takes an open container's body to end: the root's, a wrapped length included.
LONGLONG CRepairSink::BodyEnd(size_t index)
{
    if (index == 0)
        return m_rootEnd;
    const Open& entry = m_open[index];
    return LONGLONG{entry.offset} + entry.length;
}

void CRepairSink::Push(const ChunkFacts& chunk)
{
    m_open.Push(Open{static_cast<uint32_t>(chunk.offset), static_cast<uint32_t>(m_out.Tell()), chunk.size, chunk.id, 0});
    m_checked |= MayConcernChecks(chunk.id);
    Count(m_copyHolds, chunk.id, 1);
    if (chunk.id == MESH || chunk.id == FACES)
        m_meshes.push_back(Mesh{-1, 0, m_changes, false, false, -1});
}

// Nothing under the container at depth is copied, up to its end.
void CRepairSink::Ignore(int depth, LONGLONG end)
{
    if (m_failed != SOUND)
        return;
    m_ignoreBelow = depth;
    m_ignoredEnd = end;
}

void CRepairSink::AddChunk(int depth, std::string_view, const ChunkFacts& chunk)
{
    // Below a container that is not copied, or after a failure (which ignores every depth).
    if (depth > m_ignoreBelow) {
        Ignored(depth, chunk);
        return;
    }
    if (m_mends && m_mendAt < m_mends->size())
        SayMend(chunk);
    if (depth == 0 || IsContainerChunk(chunk.id)) {
        OpenContainer(chunk, depth);
        return;
    }
    // A leaf is copied from its body, which comes next; one with none is its header alone.
    m_next = chunk.offset + chunk.size;
    if (chunk.size == HEADER_SIZE) {
        if (FixAt(CHECK_SHORT_BODY, chunk.offset))
            DropShort(m_open.Back(), chunk);
        else
            m_out.WriteHeader(chunk.id, chunk.size);
    }
}

// A line under a container that is not copied: the input holds it, and a dropped container
// that waits for its note held it.
void CRepairSink::Ignored(int depth, const ChunkFacts& chunk)
{
    if (IsContainerChunk(chunk.id) || chunk.id == FACES)
        CountInput(chunk);
    if (m_dropSaid || depth != m_ignoreBelow + 1)
        return;
    if (m_heldCount == HELD_ROOM) {
        ++m_heldMore;
        return;
    }
    Held& held = m_held[m_heldCount++];
    held.id = chunk.id;
    held.offset = chunk.offset;
    held.named = false;
    held.size = 0;
}

// A length the weighing mended, said where its chunk opens.
void CRepairSink::SayMend(const ChunkFacts& chunk)
{
    while (m_mendAt < m_mends->size() && (*m_mends)[m_mendAt].offset < chunk.offset)
        ++m_mendAt;
    if (m_mendAt < m_mends->size() && (*m_mends)[m_mendAt].offset == chunk.offset) {
        const LengthMend& mend = (*m_mends)[m_mendAt++];
        Change(chunk.offset, chunk.id, MendReason(mend), "set to " + Length(mend.to));
    }
}

void CRepairSink::OpenContainer(const ChunkFacts& chunk, int depth)
{
    if (depth == 0) {
        if (m_size < 0) {
            Fail(UNREADABLE, std::strerror(EIO));
            return;
        }
        // The root: its body is what the walk took it to be, a wrapped length included.
        const LONG body = Minus(chunk.size, HEADER_SIZE);
        m_root = true;
        m_rootEnd = HEADER_SIZE + std::max<LONGLONG>(0, body);
        m_open.Clear();
        m_meshes.clear();
        m_mapList = SIZE_MAX;
        m_faceMap.clear();
        m_valueBlock = SIZE_MAX;
        m_object.index = m_material.index = m_node.index = SIZE_MAX;
        m_missingNodes.clear();
        Push(chunk);
        m_out.WriteHeader(chunk.id, chunk.size);
        m_next = HEADER_SIZE;
        if (m_transfer && m_transfer->kind == TextTransfer::ADDED)
            SayTextTransfer(*m_transfer);
        return;
    }
    // A restored id is a container's: it is said here, off the path of the leaves.
    if (m_idMends)
        SayIdMend(chunk);
    m_next = chunk.rest;
    CountInput(chunk);
    const LONGLONG end = chunk.offset + chunk.size;
    if (chunk.id == FACES && chunk.payload.kind == PayloadFacts::ARRAY) {
        const Open& parent = m_open.Back();
        if (parent.id == MESH && m_meshes.back().verticesLost) {
            DropWhole(chunk.offset, chunk.id, "its mesh has no vertices left", depth, end);
            return;
        }
    } else if (chunk.rest > m_size) {
        // What opens its body (a light's position) is cut: there is nothing whole to keep.
        Change(chunk.offset, chunk.id,
               "cut by the file's end inside what opens its body (" + Number(m_size - chunk.offset) + " of its " +
                   LengthBytes(chunk.size) + " are there)",
               "dropped");
        Ignore(depth, end);
        return;
    }
    Push(chunk);
    m_out.WriteHeader(chunk.id, chunk.size);
    if (IsColourBlock(chunk.id) || IsPercentBlock(chunk.id))
        m_valueBlock = m_open.Size() - 1;
}

void CRepairSink::AddBody(int depth, const ChunkFacts& chunk, CBodyReader& body)
{
    // The chunk's own depth is one up from its lines'.
    const int at = depth - 1;
    if (at >= m_ignoreBelow) {
        // The name of a child that a dropped container held.
        if (!m_dropSaid && at == m_ignoreBelow + 1 && chunk.named && m_heldCount > 0 && m_heldMore == 0) {
            Held& held = m_held[m_heldCount - 1];
            if (held.offset == chunk.offset) {
                unsigned char bytes[NAME_KEPT];
                const size_t n = body.Read(bytes, sizeof bytes);
                Owner name;
                Name(name, 0, bytes, n);
                std::memcpy(held.name, name.name, name.size);
                held.size = name.size;
                held.named = true;
            }
        }
        return;
    }
    if (!IsContainerChunk(chunk.id)) {
        AddLeaf(m_open.Back(), chunk, body);
        return;
    }
    Open& entry = m_open.Back();
    if (chunk.id == FACES && chunk.payload.kind == PayloadFacts::ARRAY)
        CopyFaceList(entry, chunk, body, at);
    else if (const Finding* fix = chunk.id == ChunkId::LIGHT ? FixAt(CHECK_NODE_MISSING, chunk.offset) : nullptr) {
        CopyEmitter(chunk, body, *fix);
        Copy(body, body.Left());
    } else if (chunk.id == OBJECT) {
        if (CutName(chunk, body, &m_object, -1) == 0 && body.Tell() == body.Start())
            CopyNamed(m_object, body);
        else
            Copy(body, body.Left());
    }
    else
        Copy(body, body.Left());
}

// A body that opens with the name of an object or a material: copied, and its name kept while
// its container is open.
void CRepairSink::CopyNamed(Owner& owner, CBodyReader& body)
{
    unsigned char bytes[NAME_KEPT];
    const size_t n = static_cast<size_t>(std::min<LONGLONG>(sizeof bytes, body.Left()));
    if (!Read(body, bytes, n))
        return;
    m_out.Write(bytes, n);
    Name(owner, m_open.Size() - 1, bytes, n);
    Copy(body, body.Left());
}

void CRepairSink::CopyFaceList(Open& list, const ChunkFacts& chunk, CBodyReader& body, int depth)
{
    const PayloadFacts& array = chunk.payload;
    const LONGLONG end = chunk.offset + chunk.size;
    const LONGLONG first = array.offset + 2;
    const LONGLONG room = std::max<LONGLONG>(0, std::min(end, m_size) - first);
    LONG kept = static_cast<LONG>(std::min<LONGLONG>(array.count, room / FACE_SIZE));
    const size_t faceList = m_meshes.size() - 1;
    Mesh* mesh = m_open.Size() >= 2 && m_open[m_open.Size() - 2].id == MESH ? &m_meshes[faceList - 1] : nullptr;
    Copy(body, array.offset - body.Start());
    body.Skip(2);
    bool chain = false;
    bool flagsLost = false, cornerByte = false;
    LONG listed = array.count;  // the faces of the list as the copy takes it, before a mend
    if (kept == array.count) {
        const LONGLONG countAt = m_out.Tell();
        m_out.WriteWord(static_cast<WORD>(kept));
        kept = CopyFaces(body, kept, chunk.offset, countAt);
    } else {
        // The count is lowered. What follows the true faces is the face list's sub-chunks: the
        // faces kept end where a chain of sound chunks begins that ends with the body, and
        // before the first face whose corners lie past the mesh's vertices.
        const bool whole = !array.fits && end <= m_size;
        // The file's end cuts the last face after its three corners: the face is there, and keeps
        // them, its flags word (edge visibility) 0, as readers take a face whose flags are lost.
        // Cut after the low byte of its third corner, in a mesh of at most 256 vertices, the
        // face is there too: the corner's high byte can only be 0.
        const LONGLONG partial = room - LONGLONG{kept} * FACE_SIZE;
        const LONG meshVertices = mesh ? mesh->vertices : -1;
        flagsLost = !whole && kept < array.count &&
                    (partial >= FACE_SIZE - 2 || (partial == FACE_SIZE - 3 && meshVertices > 0 && meshVertices <= 256));
        cornerByte = flagsLost && partial == FACE_SIZE - 3;
        m_faceBytes.resize(static_cast<size_t>(whole ? room : LONGLONG{kept} * FACE_SIZE));
        // No face is whole: an empty vector has no buffer to read into.
        if (!m_faceBytes.empty() && !Read(body, m_faceBytes.data(), m_faceBytes.size()))
            return;
        if (flagsLost) {
            m_faceBytes.resize(m_faceBytes.size() + FACE_SIZE);
            if (!Read(body, m_faceBytes.data() + m_faceBytes.size() - FACE_SIZE, static_cast<size_t>(FACE_SIZE - (cornerByte ? 3 : 2))))
                return;
            ++kept;
        }
        const LONG vertices = mesh ? mesh->vertices : -1;
        const size_t chainAt = whole ? SoundChainStart() : SIZE_MAX;
        LONG sound = 0;
        for (; sound < kept; ++sound) {
            if (static_cast<size_t>(sound + 1) * FACE_SIZE > chainAt)
                break;
            // A face past the mesh's vertices is evidence that the faces ended before it: the
            // check judges no corner of a list whose count does not fit, the weighing does. In a
            // mesh of no vertices every face is past them, and that is the mesh's own fault.
            const unsigned char* corners = m_faceBytes.data() + static_cast<size_t>(sound) * FACE_SIZE;
            if (vertices > 0 && FacePastVertices(ReadWord(corners), ReadWord(corners + 2), ReadWord(corners + 4), vertices))
                break;
        }
        // Faces kept before the mesh's vertex list are judged when the mesh closes.
        if (mesh && vertices < 0)
            for (LONG face = 0; face < sound; ++face) {
                const unsigned char* corners = m_faceBytes.data() + static_cast<size_t>(face) * FACE_SIZE;
                mesh->earlyCorner = std::max<LONG>(
                    mesh->earlyCorner, std::max({ReadWord(corners), ReadWord(corners + 2), ReadWord(corners + 4)}));
            }
        // The chain after the faces kept (faces past the mesh's vertices may end them before it)
        // goes with them, and the line says so.
        chain = chainAt != SIZE_MAX;
        kept = listed = sound;
        m_out.WriteWord(static_cast<WORD>(kept));
        if (kept > 0)
            m_out.Write(m_faceBytes.data(), static_cast<size_t>(kept) * FACE_SIZE);
    }
    m_meshes[faceList].faces = kept;
    if (mesh)
        mesh->faces += kept;
    m_copyHolds.faces += kept;
    if (listed < array.count || flagsLost) {
        const LONGLONG length = first + LONGLONG{kept} * FACE_SIZE - chunk.offset;
        const LONGLONG after = end - (first + LONGLONG{array.count} * FACE_SIZE);
        std::string reason = array.fits ? "cut by the file's end"
                                        : Number(array.count) + " faces of 8 bytes do not fit in its body";
        std::string action = CountAndLength(array.count, kept, chunk.size, length);
        const auto add = [&action](const std::string& part) { action += (action.empty() ? "" : ", ") + part; };
        if ((array.fits && after > 0) || chain)
            add("its sub-chunks dropped");
        if (flagsLost && kept > 0 && m_faceBytes.size() == static_cast<size_t>(kept) * FACE_SIZE)
            add(cornerByte ? "the last face's third corner, cut after its low byte, completed with 0 (its mesh has " +
                                 Number(mesh ? mesh->vertices : 0) + " vertices) and its flags set to 0"
                           : std::string("the last face's flags, cut, set to 0"));
        Change(chunk.offset, chunk.id, reason, action);
        list.flags |= REPORTED;
        // The face list stays open, to be closed with its new length; nothing under it is kept.
        Ignore(depth, end);
    }
}

// Where the first chain of chunks of known ids, each at least a header, begins in the face
// bytes at a face's place that ends exactly at the body's end; SIZE_MAX for none. Found from the
// end back, each place knowing whether a chain from the end of the chunk whose header it holds
// reaches the end, so that every place is looked at once.
size_t CRepairSink::SoundChainStart() const
{
    const size_t to = m_faceBytes.size();
    std::vector<bool> reaches(to + 1, false);
    reaches[to] = true;
    size_t start = SIZE_MAX;
    for (size_t at = to; at-- > 0;) {
        if (to - at < static_cast<size_t>(HEADER_SIZE))
            continue;
        const LONG length = ReadLong(m_faceBytes.data() + at + 2);
        if (length < HEADER_SIZE || static_cast<size_t>(length) > to - at || !reaches[at + static_cast<size_t>(length)] ||
            !FindChunkName(ReadWord(m_faceBytes.data() + at)))
            continue;
        reaches[at] = true;
        if (at % static_cast<size_t>(FACE_SIZE) == 0)
            start = at;
    }
    return start;
}

void CRepairSink::AddLeaf(Open& parent, const ChunkFacts& chunk, CBodyReader& body)
{
    m_checked |= MayConcernChecks(chunk.id);
    if ((chunk.id == VERTICES || chunk.id == MAPPING) && chunk.payload.kind == PayloadFacts::ARRAY) {
        AddCountedArray(chunk, body);
        return;
    }
    const LONGLONG end = chunk.offset + chunk.size;
    if (end > m_size) {
        parent.flags |= LOST_PART;
        Change(chunk.offset, chunk.id, CutReason(m_size - chunk.offset, chunk.size), "dropped");
        return;
    }
    if (FixAt(CHECK_SHORT_BODY, chunk.offset)) {
        DropShort(parent, chunk);
        return;
    }
    if (const Finding* fix = FixAt(CHECK_LEAF_SIZE, chunk.offset)) {
        MendLeafName(parent, chunk, body, *fix);
        return;
    }
    if (CKeyRules::IsTrack(chunk.id))
        if (const Finding* fix = FixAt(CHECK_KEY_COUNT, chunk.offset)) {
            CopyTrack(chunk, body, *fix);
            return;
        }
    if (chunk.id == NODE_PARAM) {
        parent.flags |= NODE_HEADER;
        CopyNodeHeader(chunk, body);
        return;
    }
    if (chunk.id == MATERIAL_GROUP) {
        AddMaterialGroup(chunk, body);
    } else if (chunk.id == SMOOTHING && parent.id == FACES) {
        AddSmoothing(chunk, body);
    } else if (chunk.id == MATERIAL_NAME || chunk.id == MAP_FILE) {
        CopyNameLeaf(chunk, body, chunk.id == MATERIAL_NAME && parent.id == MAT_BLOCK ? &m_material : nullptr);
    } else {
        if (m_valueBlock == m_open.Size() - 1 && BlockValue(parent.id, chunk.id))
            parent.flags |= HAS_VALUE;
        m_out.WriteHeader(chunk.id, chunk.size);
        if (const Finding* fix = chunk.id == ChunkId::CAMERA ? FixAt(CHECK_NODE_MISSING, chunk.offset) : nullptr)
            CopyEmitter(chunk, body, *fix);
        Copy(body, body.Left());
    }
}

// A vertex list or mapping coordinates: the whole elements, in the body and in the file.
void CRepairSink::AddCountedArray(const ChunkFacts& chunk, CBodyReader& body)
{
    const PayloadFacts& array = chunk.payload;
    const LONGLONG end = chunk.offset + chunk.size;
    const LONGLONG first = array.offset + 2;
    const LONGLONG room = std::min(end, m_size) - first;
    const LONG kept = static_cast<LONG>(std::min<LONGLONG>(array.count, std::max<LONGLONG>(0, room) / array.elementSize));
    if (chunk.id == VERTICES && m_open.Back().id == MESH) {
        Mesh& mesh = m_meshes.back();
        mesh.vertices = kept;
        mesh.verticesLost = kept == 0 && array.count > 0;
        mesh.verticesLowered = kept < array.count;
    }
    if (kept == array.count && end <= m_size) {
        m_out.WriteHeader(chunk.id, chunk.size);
        Copy(body, array.offset + 2 - body.Start());
        CopyFloats(chunk, body, kept, array.elementSize);
        Copy(body, body.Left());
        return;
    }
    const LONGLONG length = first + LONGLONG{kept} * array.elementSize - chunk.offset;
    m_out.WriteHeader(chunk.id, AsLength(length));
    Copy(body, array.offset - body.Start());
    body.Skip(2);
    m_out.WriteWord(static_cast<WORD>(kept));
    CopyFloats(chunk, body, kept, array.elementSize);
    std::string reason = !array.fits ? Number(array.count) + " elements of " + Number(array.elementSize) +
                                           " bytes do not fit in its body"
                                     : "cut by the file's end";
    Change(chunk.offset, chunk.id, reason, CountAndLength(array.count, kept, chunk.size, length));
}

// A material group: its name, a count, and count 2-byte face numbers. The name is copied before
// the count is read, and taken back if the group goes.
void CRepairSink::AddMaterialGroup(const ChunkFacts& chunk, CBodyReader& body)
{
    const LONGLONG end = chunk.offset + chunk.size;
    const LONGLONG left = end - chunk.rest;
    const LONGLONG at = m_out.Tell();
    m_out.WriteHeader(chunk.id, chunk.size);
    m_groupNameCut = CutName(chunk, body, nullptr, at);
    Copy(body, chunk.rest - body.Tell());
    // Where the count stands in the copy, once the name is cut.
    const LONGLONG rest = chunk.rest - m_groupNameCut;
    unsigned char bytes[2];
    if (left < 2 || !Read(body, bytes, 2)) {
        m_out.Truncate(at);
        if (m_failed == SOUND)
            Change(chunk.offset, chunk.id, "no face count after its name", "dropped");
        return;
    }
    const LONG count = ReadWord(bytes);
    const LONG kept = static_cast<LONG>(std::min<LONGLONG>(count, (left - 2) / 2));
    if (kept == count && left == 2 + 2 * LONGLONG{count}) {
        const LONGLONG countAt = m_out.Tell();
        m_out.Write(bytes, 2);
        const LONG entries = CopyGroupEntries(chunk, body, count, countAt);
        if (entries != count)
            m_out.Patch(at + 2, AsLength(rest + 2 + 2 * LONGLONG{entries} - chunk.offset));
        return;
    }
    const std::string reason = "count " + Number(count) + " does not match its length " + Length(chunk.size);
    if (kept == 0 && count > 0) {
        m_out.Truncate(at);
        Change(chunk.offset, chunk.id, reason, "no whole entry: dropped", FoundId(CHECK_GROUP_COUNT, chunk.offset));
        return;
    }
    const LONGLONG length = rest + 2 + 2 * LONGLONG{kept} - chunk.offset;
    m_out.Patch(at + 2, AsLength(length));
    const LONGLONG countAt = m_out.Tell();
    m_out.WriteWord(static_cast<WORD>(kept));
    Change(chunk.offset, chunk.id, reason, CountAndLength(count, kept, chunk.size, length),
           FoundId(CHECK_GROUP_COUNT, chunk.offset));
    const LONG entries = CopyGroupEntries(chunk, body, kept, countAt);
    if (entries != kept)
        m_out.Patch(at + 2, AsLength(rest + 2 + 2 * LONGLONG{entries} - chunk.offset));
}

void CRepairSink::EndChunk(int depth)
{
    // A leaf's close changes nothing: where its parent's next child begins is known already.
    if (depth > m_ignoreBelow || (depth < m_ignoreBelow && m_open.Size() <= static_cast<size_t>(depth)))
        return;
    EndContainer(depth);
}

void CRepairSink::EndContainer(int depth)
{
    if (depth == m_ignoreBelow) {
        SayDropped();
        m_ignoreBelow = NONE;
        m_next = m_ignoredEnd;
    }
    if (m_open.Size() > static_cast<size_t>(depth)) {
        Close(m_open.Size() - 1);
        m_next = BodyEnd(m_open.Size() - 1);
        if (m_open.Back().id == MESH || m_open.Back().id == FACES)
            m_meshes.pop_back();
        if (m_valueBlock == m_open.Size() - 1)
            m_valueBlock = SIZE_MAX;
        if (m_mapList == m_open.Size() - 1) {
            m_mapList = SIZE_MAX;
            m_faceMap.clear();
        }
        m_open.Pop();
        if (m_object.index >= m_open.Size())
            m_object.index = SIZE_MAX;
        if (m_material.index >= m_open.Size())
            m_material.index = SIZE_MAX;
        if (m_node.index >= m_open.Size())
            m_node.index = SIZE_MAX;
    }
}

void CRepairSink::Close(size_t index)
{
    if (m_out.GetError()) {
        Fail(UNREADABLE, std::string("cannot write the copy: ") + std::strerror(m_out.GetError()));
        return;
    }
    Open& entry = m_open[index];
    if (entry.id == ChunkId::KEY_FRAMER && index == 1 && !m_missingNodes.empty())
        AddMissingNodes();
    const LONGLONG bodyEnd = BodyEnd(index);
    // A keyframer node that the repair left without its header has no name to be found by:
    // importers and libraries that look it up fail or crash. It goes whole; its bytes are the
    // last of the copy, since it closes now.
    const LONGLONG length = m_out.Tell() - entry.outOffset;
    const bool changed = AsLength(length) != entry.length;
    if (const Finding* fix = IsNodeChunk(entry.id) ? FixAt(CHECK_NODE_HEADER, entry.offset) : nullptr) {
        DropHeadlessNode(entry, *fix);
        return;
    }
    if (IsNodeChunk(entry.id) && !(entry.flags & NODE_HEADER) && ((entry.flags & LOST_PART) || bodyEnd > m_size)) {
        m_out.Truncate(entry.outOffset);
        Count(m_copyHolds, entry.id, -1);
        Change(entry.offset, entry.id, "its node header (OBJ_PARAM) was lost", "dropped",
               FoundId(CHECK_NODE_HEADER, entry.offset));
        return;
    }
    if (IsNodeChunk(entry.id) && !(entry.flags & NODE_HEADER)) {
        // One that never had its header: lib3ds crashes on it as it does on one that lost it.
        m_out.Truncate(entry.outOffset);
        Count(m_copyHolds, entry.id, -1);
        Change(entry.offset, entry.id, "it has no node header (OBJ_PARAM)", "dropped",
               FoundId(CHECK_NODE_HEADER, entry.offset));
        return;
    }
    // A mesh the rule book finds with faces and no vertices goes, as one the repair left so.
    if (entry.id == MESH && ((m_meshes.back().faces > 0 && m_meshes.back().vertices <= 0) ||
                             FixAt(CHECK_FACES_WITHOUT_VERTICES, entry.offset))) {
        DropFacesWithoutVertices(entry);
        return;
    }
    if (entry.id == MESH && m_meshes.back().earlyCorner >= 0 && m_meshes.back().vertices > 0 &&
        m_meshes.back().earlyCorner >= m_meshes.back().vertices) {
        // Faces kept of a broken face list before the vertex list name vertices past it: they are
        // in the copy already, and the mesh goes whole, the last of the copy.
        m_out.Truncate(entry.outOffset);
        m_copyHolds.meshes -= 1;
        m_copyHolds.faces -= m_meshes.back().faces;
        Change(entry.offset, entry.id,
               "the faces of a face list whose count did not fit, before its vertex list, name vertex " +
                   std::to_string(m_meshes.back().earlyCorner) + ", past its " +
                   std::to_string(m_meshes.back().vertices) + (m_meshes.back().vertices == 1 ? " vertex" : " vertices"),
               "dropped");
        return;
    }
    if (IsValueBlockChunk(entry.id) && length == HEADER_SIZE && entry.length != HEADER_SIZE) {
        // A colour or percentage block that the repair left with no value: readers take its
        // first sub-chunk as the value, and fail where there is none.
        m_out.Truncate(entry.outOffset);
        Change(entry.offset, entry.id, "no value left in it", "dropped", FoundId(CHECK_EMPTY_VALUE, entry.offset));
        return;
    }
    if ((IsColourBlock(entry.id) || IsPercentBlock(entry.id)) && !(entry.flags & HAS_VALUE)) {
        // A block that holds no value before any block inside it: readers take what is there, or
        // what follows, as its value.
        m_out.Truncate(entry.outOffset);
        Change(entry.offset, entry.id,
               std::string("it holds no ") + (IsColourBlock(entry.id) ? "colour" : "percentage") + " chunk", "dropped",
               FoundId(CHECK_EMPTY_VALUE, entry.offset));
        return;
    }
    if (changed) {
        m_out.Patch(entry.outOffset + 2, AsLength(length));
        if (!(entry.flags & REPORTED)) {
            const bool cut = bodyEnd > m_size;
            Change(entry.offset, entry.id, cut ? "cut by the file's end" : "what it holds was repaired",
                   LengthChange(entry.length, length));
        }
    }
    // A mesh that its author left without faces is theirs; one that the repair changed is said.
    if (entry.id == MESH && m_meshes.back().faces == 0 && m_changes > m_meshes.back().changes)
        Warning(entry.offset, entry.id,
                m_object.index != SIZE_MAX ? "no faces left in mesh \"" + std::string(m_object.name, m_object.size) + "\""
                                           : std::string("no faces left in this mesh"));
}

void CRepairSink::AddDiagnostic(int depth, std::string_view, const DiagnosticFacts& facts)
{
    if (m_failed != SOUND)
        return;
    switch (facts.cause) {
    case CAUSE_OPEN:
        Fail(UNREADABLE, std::string(facts.reason));
        return;
    case CAUSE_FORMAT:
        Fail(NO_ROOT, "nothing to rescue: " + std::string(facts.reason));
        return;
    case CAUSE_CHANGED:
    case CAUSE_READ_ERROR:
        Fail(UNREADABLE, std::string(facts.reason));
        return;
    case CAUSE_MEMORY:
        Fail(UNREADABLE, "out of memory");
        return;
    case CAUSE_TRAILING:
        // The bytes after the root are dropped, said at the walk's end.
        m_trailingSaid = true;
        m_trailing = facts.trailing;
        m_nextRoot = facts.nextRoot;
        return;
    case CAUSE_STRUCTURE:
    case CAUSE_FILE_END:
        break;
    }
    // An array's own fault, said at its count, was dealt with at its chunk line.
    if (facts.cause == CAUSE_STRUCTURE && facts.offset != facts.chunk.offset)
        return;
    // A chunk that does not fit is in the input all the same, as its header says.
    if (facts.cause == CAUSE_STRUCTURE)
        Count(m_inputHolds, facts.chunk.id, 1);
    if (depth > m_ignoreBelow)
        return;
    Open& parent = m_open.Back();
    const LONGLONG parentEnd = BodyEnd(m_open.Size() - 1);
    if (facts.cause == CAUSE_FILE_END) {
        CutAtEnd(parentEnd, facts);
        return;
    }
    if (facts.chunk.offset == m_rootEnd && m_open.Size() == 1)
        m_afterRoot = facts.chunk;
    // A named leaf whose name has no 0 in its body, but which is whole and fits its parent, is
    // mended from its body, which comes next.
    const DiagnosticFacts::Chunk& chunk = facts.chunk;
    const LONGLONG end = chunk.offset + chunk.length;
    if ((chunk.id == MATERIAL_GROUP || chunk.id == MATERIAL_NAME || chunk.id == NODE_PARAM) &&
        chunk.length > HEADER_SIZE && end <= parentEnd && end <= m_size) {
        m_pendingName = true;
        m_pendingReason = std::string(facts.reason);
        return;
    }
    OutOfBound(parent, parentEnd, facts);
}

void CRepairSink::AddFaultyBody(int depth, const DiagnosticFacts& facts, CBodyReader& body)
{
    if (!m_pendingName)
        return;
    m_pendingName = false;
    if (m_failed != SOUND || depth > m_ignoreBelow)
        return;
    Open& parent = m_open.Back();
    const LONGLONG parentEnd = BodyEnd(m_open.Size() - 1);
    if (EndName(parent, parentEnd, facts.chunk, body))
        return;
    DiagnosticFacts said = facts;
    said.reason = m_pendingReason;
    OutOfBound(parent, parentEnd, said);
}

// A child that does not fit where it stands: it goes, and so does the rest of its parent's
// body, which the walk did not read.
void CRepairSink::OutOfBound(Open& parent, LONGLONG parentEnd, const DiagnosticFacts& facts)
{
    const LONGLONG offset = facts.offset;
    parent.flags |= LOST_PART;
    const LONGLONG stop = std::max(offset, std::min(parentEnd, m_size));
    m_next = std::max(m_next, parentEnd);
    if (parentEnd - offset < HEADER_SIZE) {
        Change(offset, RepairNote::NO_ID, Slack(parentEnd - offset), "dropped");
        return;
    }
    const DiagnosticFacts::Chunk& chunk = facts.chunk;
    if (chunk.length >= HEADER_SIZE && offset + chunk.length <= parentEnd && offset + chunk.length > m_size) {
        // It fits its parent, and the file's end cuts it (inside a value or a name).
        Change(offset, chunk.id, CutReason(m_size - offset, chunk.length), "dropped");
        return;
    }
    const LONGLONG rest = stop - offset;
    std::string action = "dropped";
    if (rest > 0)
        action += ", with all that follows it in its parent (" + Bytes(rest) + " in all)";
    Change(offset, chunk.id, std::string(facts.reason), action);
}

// A named leaf whose name has no 0 in its body: its last byte becomes the name's 0. True when
// that was done; its bytes are copied as they are checked, and taken back if a 0 turns up.
bool CRepairSink::EndName(Open& parent, LONGLONG parentEnd, const DiagnosticFacts::Chunk& chunk, CBodyReader& body)
{
    const LONGLONG offset = chunk.offset;
    const LONGLONG end = offset + chunk.length;
    // Mended, it would still be too short for what it holds: a node header's fields come after
    // its name, and the mend leaves none.
    if (chunk.id == NODE_PARAM || chunk.length - HEADER_SIZE < GetMinimumBody(chunk.id))
        return false;
    const LONGLONG at = m_out.Tell();
    m_out.WriteHeader(chunk.id, chunk.length);
    // The name keeps what a 64-byte name field holds, as a long name is cut.
    const LONGLONG kept = std::min<LONGLONG>(chunk.length - HEADER_SIZE - 1, LONG_NAME_BYTES);
    for (LONGLONG count = chunk.length - HEADER_SIZE, done = 0; count > 0;) {
        const size_t n = static_cast<size_t>(std::min<LONGLONG>(count, sizeof m_block));
        if (!Read(body, m_block, n) || std::memchr(m_block, 0, n)) {
            m_out.Truncate(at);
            return false;
        }
        count -= static_cast<LONGLONG>(n);
        const LONGLONG write = std::max<LONGLONG>(0, std::min<LONGLONG>(static_cast<LONGLONG>(n), kept - done));
        m_out.Write(m_block, static_cast<size_t>(write));
        done += static_cast<LONGLONG>(n);
    }
    parent.flags |= LOST_PART;
    m_next = std::max(m_next, parentEnd);
    const LONGLONG rest = std::min(parentEnd, m_size) - end;
    const std::string after = rest > 0 ? "; the " + Bytes(rest) + " after it in its parent dropped" : "";
    const std::string reason = "the name has no 0 before the chunk's end";
    if (chunk.id == MATERIAL_GROUP) {
        // Its count and faces would follow the name: nothing of them is left.
        m_out.Truncate(at);
        Change(offset, chunk.id, reason + ", and no face count follows it", "dropped" + after);
        return true;
    }
    const unsigned char zero = 0;
    m_out.Write(&zero, 1);
    if (kept < chunk.length - HEADER_SIZE - 1) {
        m_out.Patch(at + 2, AsLength(HEADER_SIZE + kept + 1));
        Change(offset, chunk.id, reason,
               "cut to its first " + Number(kept) + " bytes and ended with a 0, length " + Length(chunk.length) +
                   " to " + Number(HEADER_SIZE + kept + 1) + after);
        return true;
    }
    Change(offset, chunk.id, reason, "ended with a 0 at " + Hex(end - 1) + ", its last byte given up" + after);
    return true;
}

// The file ends where the parent's next child should be: what of it is there goes. The facts'
// chunk is that child where the end cuts it inside what opens its body, which no line opened.
void CRepairSink::CutAtEnd(LONGLONG parentEnd, const DiagnosticFacts& facts)
{
    const LONGLONG offset = m_next;
    if (offset >= m_size)
        return;
    m_open.Back().flags |= LOST_PART;
    m_next = m_size;
    const LONGLONG there = m_size - offset;
    if (parentEnd - offset < HEADER_SIZE) {
        Change(offset, RepairNote::NO_ID, Slack(std::min(there, parentEnd - offset)), "dropped");
        return;
    }
    if (facts.chunk.offset == offset)
        Change(offset, facts.chunk.id, CutReason(there, facts.chunk.length), "dropped");
    else
        Change(offset, RepairNote::NO_ID, "cut by the file's end: " + Bytes(there) + " of a 6-byte header", "dropped");
}

void CRepairSink::End(LONGLONG size)
{
    if (m_failed != SOUND || !m_root)
        return;
    if (size != m_size) {
        Fail(UNREADABLE, "the file changed while it was read");
        return;
    }
    // The walk counts the bytes after a root whose length holds its header; after a shorter
    // one, the repair took the root to end with its header.
    const LONGLONG trailing = m_trailingSaid ? m_trailing : m_rootEnd < m_size ? m_size - m_rootEnd : 0;
    if (trailing > 0) {
        std::string reason = Bytes(trailing) + " after the root's end";
        const LONG next = m_trailingSaid ? m_nextRoot
                          : m_afterRoot.id == MAIN3DS && m_afterRoot.length >= HEADER_SIZE &&
                                    m_afterRoot.length <= trailing
                              ? m_afterRoot.length
                              : 0;
        if (next > 0)
            reason += "; another 3DS root of length " + Number(next) + " begins there";
        Change(m_size - trailing, RepairNote::NO_ID, reason, "dropped");
    }
    if (m_copyHolds.faces == 0 && m_changes > 0)
        Warning(RepairNote::NO_OFFSET, RepairNote::NO_ID, "no faces in the copy: importers refuse a file without faces");
    if (!m_out.Flush())
        Fail(UNREADABLE, std::string("cannot write the copy: ") + std::strerror(m_out.GetError()));
}

void CRepairSink::BodyFailed(CBodyReader& body)
{
    Fail(UNREADABLE, body.GetError() ? std::strerror(body.GetError()) : "the file changed while it was read");
}

void CRepairSink::Copy(CBodyReader& body, LONGLONG count)
{
    if (count > 0 && m_out.CopyFrom(body, count) < count)
        BodyFailed(body);
}

bool CRepairSink::Read(CBodyReader& body, void* bytes, size_t count)
{
    if (body.Read(bytes, count) == count)
        return true;
    BodyFailed(body);
    return false;
}
