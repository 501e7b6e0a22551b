#include "reader/ChunkReader.h"

#include "reader/ChunkSink.h"
#include "reader/ChunkVocabulary.h"
#include "reader/LabelFormat.h"
#include "reader/TreeSink.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr WORD MAIN3DS = 0x4D4D;
constexpr LONG HEADER_SIZE = 6;

// Length arithmetic is 32-bit two's complement that wraps, done in unsigned so that it is
// defined behaviour.
LONG Minus(LONG a, LONG b)
{
    return static_cast<LONG>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

LONG ReadLong(const BYTE* bytes)
{
    return static_cast<LONG>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

// The ending of "byte" for a count of them in a reason.
LPCTSTR Plural(LONGLONG count)
{
    return count == 1 ? "" : "s";
}

WORD ReadWord(const BYTE* bytes)
{
    return static_cast<WORD>(bytes[0] | bytes[1] << 8);
}

} // namespace

LPCTSTR CChunkReader::GetChunkName(WORD id) const
{
    if (id == 0)
        return "NULL_CHUNK";
    LPCTSTR name = FindChunkName(id);
    return name ? name : "<unknown>";
}

// The window's sink is known here, so its calls are direct and what it does not use of the
// facts is never built; any other sink is called through CChunkSink.
void CChunkReader::Load(LPCTSTR path, CItemTree& tree, ChunkRecordArray& records)
{
    CTreeSink sink(tree, records);
    LoadInto(path, sink);
}

void CChunkReader::Load(LPCTSTR path, CChunkSink& sink)
{
    LoadInto(path, sink);
}

template <class Sink>
void CChunkReader::LoadInto(LPCTSTR path, Sink& sink)
{
    m_labels = sink.WantsLabels();
    m_slack = false;
    m_full = false;
    HTREEITEM rootItem = nullptr;
    if (!m_file.Open(path)) {
        // The stream refuses what is not a regular file without a system error of its own.
        const int error = errno;
        m_full = !sink.AddDiagnostic("file not found!", TVI_ROOT,
                                        DiagnosticFacts{DiagnosticFacts::NO_OFFSET,
                                                        error ? std::strerror(error) : "Not a regular file"});
    } else {
        // Bytes the file does not have count as 0, so a file of one byte 0x50 shows [50].
        BYTE bytes[HEADER_SIZE] = {};
        const size_t got = m_file.Read(bytes, HEADER_SIZE);
        ChunkHeader root{ReadWord(bytes), ReadLong(bytes + 2)};
        if (got < HEADER_SIZE || root.id != MAIN3DS) {
            if (got == 0)
                m_reason = "the file is empty";
            else if (got < HEADER_SIZE)
                m_reason.Format("the file holds %d bytes, fewer than a 6-byte header", static_cast<int>(got));
            else
                m_reason.Format("the first chunk's id is %x, not the 4d4d of a 3DS file", root.id);
            m_label.Format("unknown format: [%x]", root.id);
            AddDiagnostic(sink, m_label.View(), TVI_ROOT, 0);
        } else {
            // The root's length is taken as it stands: its children are tested against it.
            const LONG length = root.length;
            const LONG body = Minus(length, HEADER_SIZE);
            m_label.Format("[%x]:%d root", root.id, body);
            rootItem = sink.AddChunk(m_label.View(), TVI_ROOT,
                                        ChunkFacts{root.id, GetChunkName(root.id), 0, length, false, {}});
            if (!rootItem) {
                m_full = true;
            } else {
                root.length = body;
                WalkChunks(sink, root, rootItem);
                // A file cut short inside its last chunk's body: every chunk fitted its parent,
                // but the root reaches past the end of the file.
                const LONGLONG size = m_file.GetLength();
                if (!m_slack && !m_full && size >= 0 && length > size) {
                    m_reason.Format("the file ends %lld bytes before the end of the root",
                                    static_cast<long long>(length - size));
                    AddDiagnostic(sink, "# slack", rootItem, size);
                }
            }
        }
        m_file.Close();
    }
    if (m_full)
        sink.AddOutOfMemory("# out of memory", rootItem ? rootItem : TVI_ROOT);
}

bool CChunkReader::ReadHeader(WORD& id, LONG& length)
{
    BYTE spare[HEADER_SIZE];
    const BYTE* bytes = m_file.ReadInPlace(HEADER_SIZE, spare);
    if (!bytes)
        return false;
    id = ReadWord(bytes);
    length = ReadLong(bytes + 2);
    return true;
}

template <class Sink>
bool CChunkReader::AddDiagnostic(Sink& sink, std::string_view text, HTREEITEM parent, LONGLONG offset)
{
    if (sink.AddDiagnostic(text, parent, DiagnosticFacts{offset, m_reason.View()}))
        return true;
    m_full = true;
    return false;
}

// Walks a container's body, and every container inside it, on m_levels instead of the thread's
// stack. A level returns by being popped; its parents then return too while the end of the file
// has been met, so "# slack" ends the walk at every level.
template <class Sink>
void CChunkReader::WalkChunks(Sink& sink, const ChunkHeader& parent, HTREEITEM parentItem)
{
    m_levels.RemoveAll();
    if (!m_levels.TryAdd(Level{parent, parentItem})) {
        m_full = true;
        return;
    }
    while (!m_levels.IsEmpty()) {
        Level& level = m_levels[m_levels.GetSize() - 1];
        switch (level.header.length == 0 ? STEP_LEVEL_DONE : ReadChild(sink, level)) {
        case STEP_NEXT:
            break;
        case STEP_DESCEND:
            if (!m_levels.TryAdd(m_child)) {
                m_full = true;
                return;
            }
            break;
        case STEP_LEVEL_DONE:
            do
                m_levels.RemoveLast();
            while (!m_levels.IsEmpty() && m_file.IsEof());
            break;
        case STEP_FULL:
            m_full = true;
            return;
        }
    }
}

// Reads the next child of a level: its header, its fit, its payload and name, its line, its
// detail line; then either descends into it or passes over the rest of its body.
template <class Sink>
CChunkReader::Step CChunkReader::ReadChild(Sink& sink, Level& level)
{
    const LONGLONG p = m_file.Tell();
    const LONG left = level.header.length;
    WORD id;
    LONG length;
    if (!ReadHeader(id, length)) {
        m_slack = true;
        const LONGLONG got = m_file.Tell() - p;
        m_reason.Format("%lld byte%s left where a 6-byte header is expected", static_cast<long long>(got),
                        Plural(got));
        return AddDiagnostic(sink, "# slack", level.item, p) ? STEP_LEVEL_DONE : STEP_FULL;
    }
    // A chunk never ends past its parent's body and is never shorter than its header.
    if (length < HEADER_SIZE) {
        m_reason.Format("length %d is shorter than the 6-byte header", length);
        return OutOfBound(sink, id, p, p + left, level.item);
    }
    if (length > left) {
        m_reason.Format("length %d exceeds the %d bytes left in its parent", length, left);
        return OutOfBound(sink, id, p, p + left, level.item);
    }
    level.header.length = left - length;
    LPCTSTR name = GetChunkName(id);
    std::string_view label = m_labels ? SetChunkLabel(id, length - HEADER_SIZE, name) : std::string_view(m_head, 0);
    // k, the chunk's own count: its unread body is k - 6.
    LONG k = ReadPayload(id, length);
    const bool named = IsNamedChunk(id);
    if (k >= 0 && named) {
        // A name makes the label as long as the file allows; it grows in m_label.
        m_label.SetString(label.data(), static_cast<int>(label.size()));
        k = ReadName(k);
        label = m_label.View();
    }
    if (k < 0)
        return OutOfBound(sink, id, p, p + left, level.item);
    // The name stands between the label's opening quote and its closing one.
    const std::string_view storedName =
        named ? label.substr(m_nameStart, label.size() - m_nameStart - 1) : std::string_view();

    HTREEITEM item = sink.AddChunk(label, level.item, ChunkFacts{id, name, p, length, named, storedName});
    if (!item)
        return STEP_FULL;
    if (!m_extra.IsEmpty()) {
        const bool added = m_extraIsDiagnostic ? AddDiagnostic(sink, m_extra.View(), item, p + HEADER_SIZE)
                                               : sink.AddDetail(m_extra.View(), item);
        m_extra.Empty();
        if (!added)
            return STEP_FULL;
    }
    if (IsContainerChunk(id)) {
        m_child = Level{ChunkHeader{id, k - HEADER_SIZE}, item};
        return STEP_DESCEND;
    }
    m_file.Seek(k - HEADER_SIZE);
    return STEP_NEXT;
}

// "[id]:body - NAME", as "[%x]:%d - %s" prints it, in m_head.
std::string_view CChunkReader::SetChunkLabel(WORD id, LONG body, LPCTSTR name)
{
    char* text = m_head;
    char* end = text;
    *end++ = '[';
    end = PutHex(end, id);
    *end++ = ']';
    *end++ = ':';
    end = PutText(PutText(PutDecimal(end, body), " - "), name);
    return std::string_view(text, static_cast<size_t>(end - text));
}

// Reads what the id's body starts with. Every read stays inside the body.
LONG CChunkReader::ReadPayload(WORD id, LONG count)
{
    const ChunkPayloadKind* kind = FindPayloadKind(id);
    if (!kind)
        return count;
    switch (kind->payload) {
    case PAYLOAD_VERSION: {
        BYTE bytes[4];
        if (count - HEADER_SIZE < 4) {
            m_reason.Format("a body of %d byte%s cannot hold the 4-byte version", count - HEADER_SIZE,
                            Plural(count - HEADER_SIZE));
            return -1;
        }
        if (m_file.Read(bytes, 4) < 4) {
            m_reason = "the file ends inside the 4-byte version";
            return -1;
        }
        char text[LABEL_NUMBERS_SIZE];
        char* end = PutDecimal(PutText(text, "--version="), ReadLong(bytes));
        m_extra.SetString(text, static_cast<int>(end - text));
        m_extraIsDiagnostic = false;
        return count - 4;
    }
    case PAYLOAD_ARRAY:
        return ReadArrayCount(count, kind->word, kind->size);
    case PAYLOAD_POSITION:
        if (count - HEADER_SIZE < kind->size) {
            m_reason.Format("a body of %d byte%s cannot hold the %d-byte position", count - HEADER_SIZE,
                            Plural(count - HEADER_SIZE), kind->size);
            return -1;
        }
        m_file.Seek(kind->size);
        return count - kind->size;
    case PAYLOAD_NONE:
        break;
    }
    return count;
}

// Appends the NUL-terminated name that opens the body to the label, byte for byte. The name and
// its terminator must lie within the body.
LONG CChunkReader::ReadName(LONG count)
{
    m_label += " - \"";
    m_nameStart = m_label.GetLength();
    for (;;) {
        if (count - HEADER_SIZE < 1) {
            m_reason = "the name has no 0 before the end of its body";
            return -1;
        }
        --count;
        const int c = m_file.ReadByte();
        if (c == CFileStream::EOF_BYTE) {
            m_reason = "the file ends inside the name";
            return -1;
        }
        if (c == 0)
            break;
        m_label += static_cast<char>(c);
    }
    m_label += '"';
    return count;
}

// Summarises a counted array and returns what is left of the chunk's count, or -1 when its
// 2-byte count is not in the body or the file. An array larger than its body gets "#out of band
// array", and the rest of the body is passed over: nothing is left of the count but the header.
LONG CChunkReader::ReadArrayCount(LONG count, LPCTSTR word, int elementSize)
{
    BYTE bytes[2];
    if (count - HEADER_SIZE < 2) {
        m_reason.Format("a body of %d byte%s cannot hold the 2-byte array count", count - HEADER_SIZE,
                        Plural(count - HEADER_SIZE));
        return -1;
    }
    if (m_file.Read(bytes, 2) < 2) {
        m_reason = "the file ends inside the 2-byte array count";
        return -1;
    }
    const int n = ReadWord(bytes);
    const LONG elements = n * elementSize;
    if (count - HEADER_SIZE - 2 < elements) {
        m_reason.Format("%d elements of %d bytes do not fit in the %d bytes after the count", n, elementSize,
                        count - HEADER_SIZE - 2);
        m_extra = "#out of band array";
        m_extraIsDiagnostic = true;
        m_file.Seek(count - HEADER_SIZE - 2);
        return HEADER_SIZE;
    }
    char text[LABEL_NUMBERS_SIZE];
    char* end = PutText(PutText(text, "--"), word);
    *end++ = '[';
    end = PutDecimal(end, n);
    *end++ = ']';
    m_extra.SetString(text, static_cast<int>(end - text));
    m_extraIsDiagnostic = false;
    m_file.Seek(elements);
    return count - elements - 2;
}

// A chunk that does not fit stands as one line in its place, and the walk of its parent's body
// ends: the position moves to the end of that body as the parent counted it, where the
// enclosing level reads its next header.
template <class Sink>
CChunkReader::Step CChunkReader::OutOfBound(Sink& sink, WORD id, LONGLONG offset, LONGLONG bodyEnd, HTREEITEM parentItem)
{
    char text[LABEL_NUMBERS_SIZE];
    char* end = PutText(PutHex(PutText(text, "#["), id), "]: out of bound!");
    m_label.SetString(text, static_cast<int>(end - text));
    m_extra.Empty();
    if (!AddDiagnostic(sink, m_label.View(), parentItem, offset))
        return STEP_FULL;
    m_file.Seek(bodyEnd - m_file.Tell());
    return STEP_LEVEL_DONE;
}
