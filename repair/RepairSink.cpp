#include "repair/RepairSink.h"

#include "reader/ChunkVocabulary.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr LONG HEADER_SIZE = 6;
constexpr WORD MESH = 0x4100, VERTICES = 0x4110, FACES = 0x4120, MATERIAL_GROUP = 0x4130, MAPPING = 0x4140,
               SMOOTHING = 0x4150, MATERIAL_NAME = 0xA000, NODE_HEADER = 0xB010, ROOT = 0x4D4D,
               FIRST_NODE = 0xB001, LAST_NODE = 0xB007;
constexpr int FACE_SIZE = 8;

// Lengths are 32-bit two's complement that wraps, done in unsigned so that it is defined.
LONG Minus(LONG a, LONG b) { return static_cast<LONG>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
// A length of the copy, which never exceeds the input's, as the 32-bit field holds it.
LONG AsLength(LONGLONG value) { return static_cast<LONG>(static_cast<uint32_t>(value)); }

WORD Word(const unsigned char* b) { return static_cast<WORD>(b[0] | b[1] << 8); }
LONG Long(const unsigned char* b)
{
    return static_cast<LONG>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                             static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

std::string Number(LONGLONG value) { return std::to_string(value); }
std::string Bytes(LONGLONG count) { return Number(count) + (count == 1 ? " byte" : " bytes"); }
std::string LengthChange(LONG from, LONGLONG to) { return "length " + Number(from) + " to " + Number(to); }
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

} // namespace

CRepairSink::CRepairSink(CFileStream& input, CCopyWriter& out, CRepairReport& report)
    : m_input(input), m_out(out), m_report(report), m_size(input.IsOpen() ? input.GetLength() : -1)
{
}

CRepairSink::Open CRepairSink::MakeOpen(WORD id, LONGLONG offset, LONG length, LONGLONG bodyEnd, LONGLONG next) const
{
    Open entry;
    entry.offset = offset;
    entry.bodyEnd = bodyEnd;
    entry.outOffset = m_out.Tell();
    entry.next = next;
    entry.length = length;
    entry.vertices = -1;
    entry.faces = 0;
    entry.changes = m_changes;
    entry.id = id;
    entry.dropped = entry.noChildren = entry.reported = false;
    entry.verticesLost = entry.verticesLowered = entry.nodeHeader = entry.lostPart = false;
    return entry;
}

CRepairSink::Outcome CRepairSink::GetOutcome() const
{
    if (m_failed != SOUND)
        return m_failed;
    return m_changes > 0 ? REPAIRED : SOUND;
}

void CRepairSink::Fail(Outcome outcome, std::string why)
{
    if (m_failed == SOUND) {
        m_failed = outcome;
        m_failure = std::move(why);
    }
}

void CRepairSink::Change(LONGLONG offset, int id, std::string reason, std::string action)
{
    RepairNote note;
    note.offset = offset;
    note.id = id;
    note.name = id == RepairNote::NO_ID ? nullptr : GetChunkName(static_cast<WORD>(id));
    note.reason = std::move(reason);
    note.action = std::move(action);
    ++m_changes;
    m_report.Add(note);
}

void CRepairSink::Warning(LONGLONG offset, int id, std::string reason)
{
    RepairNote note;
    note.kind = RepairNote::WARNING;
    note.offset = offset;
    note.id = id;
    note.name = id == RepairNote::NO_ID ? nullptr : GetChunkName(static_cast<WORD>(id));
    note.reason = std::move(reason);
    ++m_warnings;
    m_report.Add(note);
}

void CRepairSink::AddChunk(int depth, std::string_view, const ChunkFacts& chunk)
{
    // An array whose elements do not fit its body is followed by a line that says so.
    m_bandLine = chunk.payload.kind == PayloadFacts::ARRAY && !chunk.payload.fits;
    if (m_failed != SOUND)
        return;
    if (m_size < 0) {
        Fail(UNREADABLE, std::strerror(m_input.GetError() > 0 ? m_input.GetError() : EIO));
        return;
    }
    if (depth == 0) {
        // The root: its body is what the walk took it to be, a wrapped length included.
        const LONG body = Minus(chunk.size, HEADER_SIZE);
        m_root = true;
        m_rootEnd = HEADER_SIZE + std::max<LONGLONG>(0, body);
        m_open.clear();
        m_open.push_back(MakeOpen(chunk.id, 0, chunk.size, m_rootEnd, HEADER_SIZE));
        WriteHeader(chunk.id, chunk.size);
        return;
    }
    CloseTo(depth);
    if (m_open.size() != static_cast<size_t>(depth))
        return;  // never: a line's parent is the line one level up
    Open& parent = m_open.back();
    parent.next = chunk.offset + chunk.size;
    if (parent.dropped || parent.noChildren) {
        if (IsContainerChunk(chunk.id)) {
            m_open.push_back(MakeOpen(chunk.id, chunk.offset, chunk.size, chunk.offset + chunk.size, chunk.rest));
            m_open.back().dropped = true;
        }
        return;
    }
    if (IsContainerChunk(chunk.id))
        OpenContainer(parent, chunk);
    else
        AddLeaf(parent, chunk);
}

void CRepairSink::OpenContainer(Open& parent, const ChunkFacts& chunk)
{
    const LONGLONG end = chunk.offset + chunk.size;
    Open entry = MakeOpen(chunk.id, chunk.offset, chunk.size, end, chunk.rest);
    if (chunk.id == FACES && chunk.payload.kind == PayloadFacts::ARRAY) {
        OpenFaceList(parent, chunk, entry);
    } else if (chunk.rest > m_size) {
        // What opens its body (a light's position) is cut: there is nothing whole to keep.
        Change(chunk.offset, chunk.id,
               "cut by the file's end inside what opens its body (" + Number(m_size - chunk.offset) + " of its " +
                   Bytes(chunk.size) + " are there)",
               "dropped");
        entry.dropped = true;
    } else {
        WriteHeader(chunk.id, chunk.size);
        Copy(chunk.offset + HEADER_SIZE, chunk.rest - chunk.offset - HEADER_SIZE);
    }
    m_open.push_back(entry);
}

void CRepairSink::OpenFaceList(Open& parent, const ChunkFacts& chunk, Open& entry)
{
    const PayloadFacts& array = chunk.payload;
    const LONGLONG end = chunk.offset + chunk.size;
    const LONGLONG first = array.offset + 2;
    const LONGLONG room = std::min(end, m_size) - first;
    const LONG kept = static_cast<LONG>(std::min<LONGLONG>(array.count, std::max<LONGLONG>(0, room) / FACE_SIZE));
    Open* mesh = parent.id == MESH ? &parent : nullptr;
    if (mesh && mesh->verticesLost) {
        Change(chunk.offset, chunk.id, "its mesh has no vertices left", "dropped");
        entry.dropped = true;
        return;
    }
    WriteHeader(chunk.id, chunk.size);
    Copy(chunk.offset + HEADER_SIZE, array.offset - chunk.offset - HEADER_SIZE);
    m_out.WriteWord(static_cast<WORD>(kept));
    // Faces are checked against the vertices where the repair took some: the faces of a mesh it
    // did not touch are as their author made them.
    CopyFaces(first, kept, mesh && mesh->verticesLowered ? mesh->vertices : -1, chunk.offset);
    entry.faces = kept;
    if (mesh)
        mesh->faces += kept;
    m_faces += kept;
    if (kept < array.count) {
        const LONGLONG length = first + LONGLONG{kept} * FACE_SIZE - chunk.offset;
        const LONGLONG after = end - (first + LONGLONG{array.count} * FACE_SIZE);
        std::string reason = array.fits ? "cut by the file's end"
                                        : Number(array.count) + " faces of 8 bytes do not fit in its body";
        Change(chunk.offset, chunk.id, reason,
               CountAndLength(array.count, kept, chunk.size, length) +
                   (array.fits && after > 0 ? ", its sub-chunks dropped" : ""));
        entry.noChildren = true;
        entry.reported = true;
        entry.next = end;
    }
}

void CRepairSink::AddLeaf(Open& parent, const ChunkFacts& chunk)
{
    if ((chunk.id == VERTICES || chunk.id == MAPPING) && chunk.payload.kind == PayloadFacts::ARRAY) {
        AddCountedArray(parent, chunk);
        return;
    }
    const LONGLONG end = chunk.offset + chunk.size;
    if (end > m_size) {
        parent.lostPart = true;
        Change(chunk.offset, chunk.id,
               "cut by the file's end (" + Number(m_size - chunk.offset) + " of its " + Bytes(chunk.size) + " are there)",
               "dropped");
        return;
    }
    if (chunk.id == NODE_HEADER)
        parent.nodeHeader = true;
    if (chunk.id == MATERIAL_GROUP)
        AddMaterialGroup(parent, chunk);
    else if (chunk.id == SMOOTHING && parent.id == FACES)
        AddSmoothing(parent, chunk);
    else
        Copy(chunk.offset, chunk.size);
}

// A vertex list or mapping coordinates: the whole elements, in the body and in the file.
void CRepairSink::AddCountedArray(Open& parent, const ChunkFacts& chunk)
{
    const PayloadFacts& array = chunk.payload;
    const LONGLONG end = chunk.offset + chunk.size;
    const LONGLONG first = array.offset + 2;
    const LONGLONG room = std::min(end, m_size) - first;
    const LONG kept = static_cast<LONG>(std::min<LONGLONG>(array.count, std::max<LONGLONG>(0, room) / array.elementSize));
    if (chunk.id == VERTICES && parent.id == MESH) {
        parent.vertices = kept;
        parent.verticesLost = kept == 0 && array.count > 0;
        parent.verticesLowered = kept < array.count;
    }
    if (kept == array.count && end <= m_size) {
        Copy(chunk.offset, chunk.size);
        return;
    }
    const LONGLONG length = first + LONGLONG{kept} * array.elementSize - chunk.offset;
    WriteHeader(chunk.id, AsLength(length));
    Copy(chunk.offset + HEADER_SIZE, array.offset - chunk.offset - HEADER_SIZE);
    m_out.WriteWord(static_cast<WORD>(kept));
    Copy(first, LONGLONG{kept} * array.elementSize);
    std::string reason = !array.fits ? Number(array.count) + " elements of " + Number(array.elementSize) +
                                           " bytes do not fit in its body"
                                     : "cut by the file's end";
    Change(chunk.offset, chunk.id, reason, CountAndLength(array.count, kept, chunk.size, length));
}

// A material group: its name, a count, and count 2-byte face numbers.
void CRepairSink::AddMaterialGroup(Open&, const ChunkFacts& chunk)
{
    const LONGLONG end = chunk.offset + chunk.size;
    const LONGLONG left = end - chunk.rest;
    unsigned char bytes[2];
    if (left < 2 || !ReadAt(chunk.rest, bytes, 2)) {
        Change(chunk.offset, chunk.id, "no face count after its name", "dropped");
        return;
    }
    const LONG count = Word(bytes);
    const LONG kept = static_cast<LONG>(std::min<LONGLONG>(count, (left - 2) / 2));
    if (kept == count && left == 2 + 2 * LONGLONG{count}) {
        Copy(chunk.offset, chunk.size);
        return;
    }
    const std::string reason = "count " + Number(count) + " does not match its length " + Number(chunk.size);
    if (kept == 0 && count > 0) {
        Change(chunk.offset, chunk.id, reason, "no whole entry: dropped");
        return;
    }
    const LONGLONG length = chunk.rest + 2 + 2 * LONGLONG{kept} - chunk.offset;
    WriteHeader(chunk.id, AsLength(length));
    Copy(chunk.offset + HEADER_SIZE, chunk.rest - chunk.offset - HEADER_SIZE);
    m_out.WriteWord(static_cast<WORD>(kept));
    Copy(chunk.rest + 2, 2 * LONGLONG{kept});
    Change(chunk.offset, chunk.id, reason, CountAndLength(count, kept, chunk.size, length));
}

// A smoothing list: 4 bytes for each face of its face list.
void CRepairSink::AddSmoothing(Open& faceList, const ChunkFacts& chunk)
{
    const LONGLONG body = chunk.size - HEADER_SIZE;
    const LONGLONG kept = std::min<LONGLONG>(faceList.faces, body / 4);
    if (kept * 4 == body) {
        Copy(chunk.offset, chunk.size);
        return;
    }
    const std::string reason = Bytes(body) + " for the " + Number(faceList.faces) + " faces of its face list";
    if (kept == 0) {
        Change(chunk.offset, chunk.id, reason, "no whole entry: dropped");
        return;
    }
    WriteHeader(chunk.id, AsLength(HEADER_SIZE + 4 * kept));
    Copy(chunk.offset + HEADER_SIZE, 4 * kept);
    Change(chunk.offset, chunk.id, reason, LengthChange(chunk.size, HEADER_SIZE + 4 * kept));
}

void CRepairSink::AddDiagnostic(int depth, std::string_view, const DiagnosticFacts& facts)
{
    const bool bandLine = m_bandLine;
    m_bandLine = false;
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
        // The bytes after the root are dropped at the walk's end.
        return;
    case CAUSE_STRUCTURE:
    case CAUSE_FILE_END:
        break;
    }
    if (bandLine && facts.cause == CAUSE_STRUCTURE)
        return;  // the array's own fault, which its chunk line already handled
    if (depth < 1)
        return;
    CloseTo(depth);
    if (m_open.size() != static_cast<size_t>(depth))
        return;
    Open& parent = m_open.back();
    if (parent.dropped || parent.noChildren)
        return;
    if (facts.cause == CAUSE_STRUCTURE)
        OutOfBound(parent, facts.offset, facts.reason);
    else
        CutAtEnd(parent);
}

// A child that does not fit where it stands: it goes, and so does the rest of its parent's
// body, which the walk did not read.
void CRepairSink::OutOfBound(Open& parent, LONGLONG offset, std::string_view reason)
{
    parent.lostPart = true;
    const LONGLONG stop = std::max(offset, std::min(parent.bodyEnd, m_size));
    parent.next = std::max(parent.next, parent.bodyEnd);
    if (parent.bodyEnd - offset < HEADER_SIZE) {
        Change(offset, RepairNote::NO_ID, Slack(parent.bodyEnd - offset), "dropped");
        return;
    }
    WORD id;
    LONG length;
    const bool header = ReadHeaderAt(offset, id, length);
    if (header && EndName(parent, offset, id, length))
        return;
    if (header && length >= HEADER_SIZE && offset + length <= parent.bodyEnd && offset + length > m_size) {
        // It fits its parent, and the file's end cuts it (inside a value or a name).
        Change(offset, id, "cut by the file's end (" + Number(m_size - offset) + " of its " + Bytes(length) + " are there)",
               "dropped");
        return;
    }
    const LONGLONG rest = stop - offset;
    std::string action = "dropped";
    if (rest > 0)
        action += ", with all that follows it in its parent (" + Bytes(rest) + " in all)";
    Change(offset, header ? id : RepairNote::NO_ID, std::string(reason), action);
}

// A named leaf whose name has no 0 in its body, but which is whole and fits its parent: its
// last byte becomes the name's 0. True when that was done.
bool CRepairSink::EndName(Open& parent, LONGLONG offset, WORD id, LONG length)
{
    if (id != MATERIAL_GROUP && id != MATERIAL_NAME && id != NODE_HEADER)
        return false;
    const LONGLONG end = offset + length;
    if (length <= HEADER_SIZE || end > parent.bodyEnd || end > m_size || HasZero(offset + HEADER_SIZE, length - HEADER_SIZE))
        return false;
    const LONGLONG rest = std::min(parent.bodyEnd, m_size) - end;
    const std::string after = rest > 0 ? "; the " + Bytes(rest) + " after it in its parent dropped" : "";
    const std::string reason = "the name has no 0 before the chunk's end";
    if (id == MATERIAL_GROUP) {
        // Its count and faces would follow the name: nothing of them is left.
        Change(offset, id, reason + ", and no face count follows it", "dropped" + after);
        return true;
    }
    if (id == NODE_HEADER)
        parent.nodeHeader = true;
    WriteHeader(id, length);
    Copy(offset + HEADER_SIZE, length - HEADER_SIZE - 1);
    const unsigned char zero = 0;
    m_out.Write(&zero, 1);
    Change(offset, id, reason, "ended with a 0 at " + Hex(end - 1) + ", its last byte given up" + after);
    return true;
}

// The file ends where the parent's next child should be: what of it is there goes.
void CRepairSink::CutAtEnd(Open& parent)
{
    const LONGLONG offset = parent.next;
    if (offset >= m_size)
        return;
    parent.lostPart = true;
    parent.next = m_size;
    const LONGLONG there = m_size - offset;
    if (parent.bodyEnd - offset < HEADER_SIZE) {
        Change(offset, RepairNote::NO_ID, Slack(std::min(there, parent.bodyEnd - offset)), "dropped");
        return;
    }
    WORD id;
    LONG length;
    if (ReadHeaderAt(offset, id, length))
        Change(offset, id, "cut by the file's end (" + Number(there) + " of its " + Bytes(length) + " are there)",
               "dropped");
    else
        Change(offset, RepairNote::NO_ID, "cut by the file's end: " + Bytes(there) + " of a 6-byte header", "dropped");
}

void CRepairSink::CloseTo(int depth)
{
    while (m_open.size() > static_cast<size_t>(depth)) {
        Close(m_open.back());
        m_open.pop_back();
    }
}

void CRepairSink::Close(Open& entry)
{
    if (entry.dropped)
        return;
    // A keyframer node that the repair left without its header has no name to be found by:
    // importers and libraries that look it up fail or crash. It goes whole; its bytes are the
    // last of the copy, since it closes now.
    const LONGLONG length = m_out.Tell() - entry.outOffset;
    const bool changed = AsLength(length) != entry.length;
    if (entry.id >= FIRST_NODE && entry.id <= LAST_NODE && !entry.nodeHeader && (entry.lostPart || entry.bodyEnd > m_size)) {
        m_out.Truncate(entry.outOffset);
        Change(entry.offset, entry.id, "its node header (OBJ_PARAM) was lost", "dropped");
        return;
    }
    if (changed) {
        m_out.Patch(entry.outOffset + 2, AsLength(length));
        if (!entry.reported) {
            const bool cut = entry.bodyEnd > m_size;
            Change(entry.offset, entry.id, cut ? "cut by the file's end" : "what it holds was repaired",
                   LengthChange(entry.length, length));
        }
    }
    // A mesh that its author left without faces is theirs; one that the repair changed is said.
    if (entry.id == MESH && entry.faces == 0 && m_changes > entry.changes)
        Warning(entry.offset, entry.id, "no faces left in this mesh");
}

void CRepairSink::End(LONGLONG size)
{
    m_bandLine = false;
    if (m_failed != SOUND || !m_root)
        return;
    CloseTo(0);
    if (size != m_size) {
        Fail(UNREADABLE, "the file changed while it was read");
        return;
    }
    if (m_rootEnd < m_size) {
        std::string reason = Bytes(m_size - m_rootEnd) + " after the root's end";
        WORD id;
        LONG length;
        if (ReadHeaderAt(m_rootEnd, id, length) && id == ROOT && length >= HEADER_SIZE && length <= m_size - m_rootEnd)
            reason += "; another 3DS root of length " + Number(length) + " begins there";
        Change(m_rootEnd, RepairNote::NO_ID, reason, "dropped");
    }
    if (m_faces == 0 && m_changes > 0)
        Warning(RepairNote::NO_OFFSET, RepairNote::NO_ID, "no faces in the copy: importers refuse a file without faces");
    if (!m_out.Flush())
        Fail(UNREADABLE, std::string("cannot write the copy: ") + std::strerror(m_out.GetError()));
}

bool CRepairSink::ReadAt(LONGLONG offset, void* bytes, size_t count)
{
    if (offset < 0 || offset + static_cast<LONGLONG>(count) > m_size)
        return false;
    m_input.Seek(offset - m_input.Tell());
    if (m_input.Read(bytes, count) == count)
        return true;
    Fail(UNREADABLE, m_input.GetError() ? std::strerror(m_input.GetError()) : "the file changed while it was read");
    return false;
}

bool CRepairSink::ReadHeaderAt(LONGLONG offset, WORD& id, LONG& length)
{
    unsigned char bytes[HEADER_SIZE];
    if (!ReadAt(offset, bytes, HEADER_SIZE))
        return false;
    id = Word(bytes);
    length = Long(bytes + 2);
    return true;
}

void CRepairSink::Copy(LONGLONG offset, LONGLONG count)
{
    while (count > 0 && m_failed == SOUND) {
        const size_t n = static_cast<size_t>(std::min<LONGLONG>(count, sizeof m_block));
        if (!ReadAt(offset, m_block, n))
            return;
        m_out.Write(m_block, n);
        offset += static_cast<LONGLONG>(n);
        count -= static_cast<LONGLONG>(n);
    }
}

// Copies count faces, and warns of those whose corners lie past the mesh's vertices.
void CRepairSink::CopyFaces(LONGLONG offset, LONG count, LONG vertices, LONGLONG listOffset)
{
    LONG past = 0, firstFace = -1, firstVertex = 0;
    constexpr size_t PER_BLOCK = sizeof m_block / FACE_SIZE;
    for (LONG face = 0; face < count && m_failed == SOUND;) {
        const size_t n = std::min<size_t>(PER_BLOCK, static_cast<size_t>(count - face));
        if (!ReadAt(offset + LONGLONG{face} * FACE_SIZE, m_block, n * FACE_SIZE))
            return;
        m_out.Write(m_block, n * FACE_SIZE);
        if (vertices >= 0)
            for (size_t i = 0; i < n; ++i) {
                const unsigned char* corners = m_block + i * FACE_SIZE;
                const LONG highest = std::max({Word(corners), Word(corners + 2), Word(corners + 4)});
                if (highest >= vertices) {
                    if (past++ == 0) {
                        firstFace = face + static_cast<LONG>(i);
                        firstVertex = highest;
                    }
                }
            }
        face += static_cast<LONG>(n);
    }
    if (past > 0)
        Warning(listOffset, FACES,
                Number(past) + " of its faces refer to vertices past the " + Number(vertices) +
                    " of its mesh (face " + Number(firstFace) + ": vertex " + Number(firstVertex) + ")");
}

bool CRepairSink::HasZero(LONGLONG offset, LONGLONG count)
{
    while (count > 0) {
        const size_t n = static_cast<size_t>(std::min<LONGLONG>(count, sizeof m_block));
        if (!ReadAt(offset, m_block, n))
            return true;
        if (std::memchr(m_block, 0, n))
            return true;
        offset += static_cast<LONGLONG>(n);
        count -= static_cast<LONGLONG>(n);
    }
    return false;
}

void CRepairSink::WriteHeader(WORD id, LONG length)
{
    m_out.WriteWord(id);
    m_out.WriteLong(length);
}
