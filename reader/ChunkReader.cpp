#include "reader/ChunkReader.h"

#include "reader/ChunkVocabulary.h"
#include "reader/LabelFormat.h"
#include "reader/TreeSink.h"

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstdio>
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

WORD ReadWord(const BYTE* bytes)
{
    return static_cast<WORD>(bytes[0] | bytes[1] << 8);
}

// The ending of "byte" for a count of them in a reason.
LPCTSTR Plural(LONGLONG count)
{
    return count == 1 ? "" : "s";
}

} // namespace

inline bool CChunkReader::ReadHeader(WORD& id, LONG& length)
{
    BYTE spare[HEADER_SIZE];
    const BYTE* bytes = m_file->ReadInPlace(HEADER_SIZE, spare);
    if (!bytes)
        return false;
    id = ReadWord(bytes);
    length = ReadLong(bytes + 2);
    return true;
}

void CChunkReader::Load(LPCTSTR path, CItemTree& tree, ChunkRecordArray& records)
{
    CTreeSink sink(tree, records);
    Load(path, sink);
}

void CChunkReader::Load(LPCTSTR path, CChunkSink& sink)
{
    m_stream.Open(path);
    Load(m_stream, sink);
}

void CChunkReader::Load(CFileStream& file, CChunkSink& sink)
{
    m_file = &file;
    m_labels = sink.WantsLabels();
    m_ended = false;
    m_fileEnd = false;
    m_outOfMemory = false;
    int outOfMemoryDepth = 0;
    if (!m_file->IsOpen()) {
        const int error = m_file->GetError();
        AddDiagnostic(sink, 0, NOT_FOUND, DiagnosticFacts::NO_OFFSET, CAUSE_OPEN,
                      error == CFileStream::NOT_A_FILE || error == 0 ? "Not a regular file" : std::strerror(error));
        sink.End(-1);
        return;
    }
    // Bytes the file does not have count as 0, so a file of one byte 0x50 shows [50].
    BYTE bytes[HEADER_SIZE] = {};
    const size_t got = m_file->Read(bytes, HEADER_SIZE);
    const WORD id = ReadWord(bytes);
    const LONG length = ReadLong(bytes + 2);
    if (got < HEADER_SIZE && m_file->GetError()) {
        FileEnds(sink, 0, {}, static_cast<LONGLONG>(got), static_cast<LONGLONG>(got), nullptr, END_PASSED);
    } else if (got < HEADER_SIZE || id != MAIN3DS) {
        CString reason;
        if (got == 0)
            reason = "the file is empty";
        else if (got < HEADER_SIZE && (got >= 2 ? id == MAIN3DS : bytes[0] == 0x4D))
            reason.Format("the file ends at #%X, inside the root's 6-byte header: %d of its 6 bytes %s there",
                            static_cast<unsigned>(got), static_cast<int>(got), got == 1 ? "is" : "are");
        else if (got < HEADER_SIZE)
            reason.Format("the file holds %d byte%s, fewer than a 6-byte header", static_cast<int>(got),
                            Plural(static_cast<LONGLONG>(got)));
        else
            reason.Format("the first chunk's id is %x, not the 4d4d of a 3DS file", id);
        m_label.Format("unknown format: [%x]", id);
        // A file that ends inside the root's header has its fault where it ends.
        AddDiagnostic(sink, 0, m_label.View(), static_cast<LONGLONG>(got < HEADER_SIZE ? got : 0), CAUSE_FORMAT,
                      reason.View());
    } else {
        // The root's length is taken as it stands: its children are tested against it.
        const LONG body = Minus(length, HEADER_SIZE);
        m_label.Format("[%x]:%d root", id, body);
        ChunkFacts root{id, GetChunkName(id), 0, length, false, {}, HEADER_SIZE, {}};
        sink.AddChunk(0, m_labels ? m_label.View() : std::string_view(), root);
        outOfMemoryDepth = 1;
        if (!sink.IsRefused()) {
            Walk(sink, Level{body, id, 0, length});
            // A file cut short inside a body that was passed over: every chunk fitted its
            // parent, but the root reaches past the end of the file.
            const LONGLONG size = m_file->GetLength();
            if (!m_fileEnd && !sink.IsRefused() && !m_outOfMemory && size >= 0 && length > size) {
                const Extent whole{id, 0, length, {}};
                FileEnds(sink, 1, "# slack", size, size, m_skipped.Holds(size) ? &m_skipped : &whole, END_PASSED);
            }
            if (!m_fileEnd && !sink.IsRefused() && !m_outOfMemory)
                AddTrailing(sink, length);
        }
    }
    if (m_file->HasChanged()) {
        AddDiagnostic(sink, 0, "# file changed", DiagnosticFacts::NO_OFFSET, CAUSE_CHANGED,
                      "the file changed while it was read");
    }
    if (sink.IsRefused() || m_outOfMemory) {
        AddDiagnostic(sink, outOfMemoryDepth, "# out of memory", DiagnosticFacts::NO_OFFSET, CAUSE_MEMORY,
                      "the walk ran out of memory");
    }
    const LONGLONG size = m_file->GetSize();
    m_file->Close();
    sink.End(size);
}

void CChunkReader::AddDiagnostic(CChunkSink& sink, int depth, std::string_view text, LONGLONG offset,
                                 DiagnosticCause cause, std::string_view reason)
{
    sink.AddDiagnostic(depth, text, DiagnosticFacts{offset, reason, cause});
}

// Bytes after the root's end are data that no view would show: a second file joined to the
// first, or padding.
void CChunkReader::AddTrailing(CChunkSink& sink, LONG rootLength)
{
    if (rootLength < HEADER_SIZE)
        return;
    const LONGLONG size = m_file->GetSize();
    const LONGLONG after = size - rootLength;
    if (after <= 0 || !m_file->Seek(rootLength - m_file->Tell()))
        return;
    WORD id = 0;
    LONG length = 0;
    const bool another = after >= HEADER_SIZE && ReadHeader(id, length) && id == MAIN3DS &&
                         length >= HEADER_SIZE && length <= after;
    char text[160];
    int n = std::snprintf(text, sizeof text, "%lld byte%s follow%s the root's end", static_cast<long long>(after),
                          Plural(after), after == 1 ? "s" : "");
    if (another)
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "; another 3DS root of length %d begins there",
                           length);
    AddDiagnostic(sink, 0, "# slack", rootLength, CAUSE_TRAILING, std::string_view(text, static_cast<size_t>(n)));
}


// Walks the root's body, and every container inside it, on m_levels instead of the thread's
// stack: a container read pushes its level, a level whose body is used up or cut short is
// popped, and a line that ends the walk ("# slack", a full sink) ends every level.
void CChunkReader::Walk(CChunkSink& sink, Level root)
{
    m_levels.RemoveAll();
    if (!m_levels.TryAdd(root)) {
        m_outOfMemory = true;
        return;
    }
    while (!m_levels.IsEmpty() && !m_ended) {
        const int depth = static_cast<int>(m_levels.GetSize());
        Level& level = m_levels[depth - 1];
        if (level.left == 0 || !ReadChild(sink, level, depth))
            m_levels.RemoveLast();
    }
}

// Reads the next child of a level: its header, its fit, its payload and name, its line and
// detail line; then pushes its level when it is a container, or passes over the rest of its
// body. The child's lines are at depth, one below the level's container.
bool CChunkReader::ReadChild(CChunkSink& sink, Level& level, int depth)
{
    const LONGLONG p = m_file->Tell();
    const LONG left = level.left;
    WORD id;
    LONG length;
    if (!ReadHeader(id, length)) {
        // The bytes that were there, or where the file now ends when there were none.
        const LONGLONG got = m_file->Tell() - p;
        const LONGLONG size = m_file->GetLength();
        const LONGLONG end = got > 0 ? p + got : size >= 0 && size < p ? size : p;
        const EndAt at = end > p ? END_IN_HEADER : end == p ? END_AT_HEADER : END_PASSED;
        // Past the end, a body passed over holds it; otherwise the container being walked.
        Extent holder;
        const Extent* cut = at == END_PASSED && m_skipped.Holds(end) ? &m_skipped
                            : InnermostHolding(end, holder)          ? &holder
                                                                     : nullptr;
        FileEnds(sink, depth, "# slack", p, end, cut, at);
        return false;
    }
    // A chunk never ends past its parent's body and is never shorter than its header.
    if (length < HEADER_SIZE || length > left) {
        CString reason;
        if (length < HEADER_SIZE)
            reason.Format("length %d is shorter than the 6-byte header", length);
        else
            reason.Format("length %d exceeds the %d byte%s left in its parent", length, left, Plural(left));
        OutOfBound(sink, level, depth, id, p, p + left, reason.View());
        return false;
    }
    level.left = left - length;

    const ChunkKind kind = DescribeChunk(id);
    // Field by field: the compiler would clear the whole structure at once with a string
    // instruction whose start costs more than the rest of a short chunk's walk.
    ChunkFacts chunk;
    chunk.id = id;
    chunk.name = kind.name;
    chunk.offset = p;
    chunk.size = length;
    chunk.named = kind.named;
    chunk.storedName = {};
    chunk.payload.kind = PayloadFacts::NONE;
    std::string_view label = m_labels ? SetChunkLabel(id, length - HEADER_SIZE, chunk.name) : std::string_view();
    Taken taken = kind.payload ? ReadPayload(*kind.payload, length, chunk.payload) : Taken{length};
    if (taken.fault == Taken::NONE && chunk.named) {
        // A name makes the label as long as the file allows; it grows in m_named.
        m_named.RemoveAll();
        const size_t nameStart = label.size() + 4;
        if (m_labels && !(AppendToNamed(label) && AppendToNamed(" - \""))) {
            taken.fault = Taken::OUT_OF_MEMORY;
        } else {
            taken = ReadName(taken.count);
            if (m_labels && taken.fault == Taken::NONE) {
                // No more room than the label takes, so that a sink's copy of a long name
                // costs no more than the name itself again.
                m_named.FreeExtra();
                label = std::string_view(m_named.GetData(), static_cast<size_t>(m_named.GetSize()));
                // The name stands between the label's opening quote and its closing one.
                chunk.storedName = label.substr(nameStart, label.size() - nameStart - 1);
            }
        }
    }
    switch (taken.fault) {
    case Taken::NONE:
        break;
    case Taken::OUT_OF_MEMORY:
        m_named.RemoveAll();
        m_named.FreeExtra();
        m_outOfMemory = true;
        m_ended = true;
        return false;
    case Taken::FILE_END: {
        const Extent cut{id, p, length, chunk.payload};
        const LONGLONG end = m_file->Tell();
        FileEnds(sink, depth, OutOfBoundText(id), end, end, &cut, END_PASSED);
        return false;
    }
    case Taken::SHORT_BODY:
    case Taken::NO_TERMINATOR: {
        CString reason;
        if (taken.fault == Taken::NO_TERMINATOR) {
            reason = "the name has no 0 before the end of its body";
        } else {
            const LONG body = taken.count - HEADER_SIZE;
            reason.Format("a body of %d byte%s cannot hold the %d-byte %s", body, Plural(body), taken.fieldSize,
                          taken.field);
        }
        OutOfBound(sink, level, depth, id, p, p + left, reason.View());
        return false;
    }
    }
    LONG k = taken.count;
    chunk.rest = m_file->Tell();

    sink.AddChunk(depth, label, chunk);
    // A long name's room is given back at once.
    if (m_named.GetSize() > 4096) {
        m_named.RemoveAll();
        m_named.FreeExtra();
    }
    switch (chunk.payload.kind) {
    case PayloadFacts::NONE:
        break;
    case PayloadFacts::VERSION: {
        char text[LABEL_NUMBERS_SIZE];
        char* end = PutDecimal(PutText(text, "--version="), chunk.payload.version);
        sink.AddDetail(depth + 1, std::string_view(text, static_cast<size_t>(end - text)), chunk.payload);
        break;
    }
    case PayloadFacts::ARRAY:
        if (chunk.payload.fits) {
            char text[LABEL_NUMBERS_SIZE];
            char* end = PutText(PutText(text, "--"), chunk.payload.word);
            *end++ = '[';
            end = PutDecimal(end, chunk.payload.count);
            *end++ = ']';
            sink.AddDetail(depth + 1, std::string_view(text, static_cast<size_t>(end - text)), chunk.payload);
        } else {
            const int n = chunk.payload.count;
            const LONG after = length - HEADER_SIZE - 2;
            CString reason;
            reason.Format("%d element%s of %d bytes %s not fit in the %d byte%s after the count", n, Plural(n),
                          chunk.payload.elementSize, n == 1 ? "does" : "do", after, Plural(after));
            AddDiagnostic(sink, depth + 1, "#out of band array", chunk.payload.offset, CAUSE_STRUCTURE, reason.View());
        }
        break;
    }
    if (sink.IsRefused()) {
        m_ended = true;
        return false;
    }
    // A body passed over may hold the file's end: a leaf's, or a container's leading array.
    m_skipped.id = id;
    m_skipped.offset = p;
    m_skipped.length = length;
    m_skipped.payload.kind = chunk.payload.kind;
    if (chunk.payload.kind == PayloadFacts::ARRAY)
        m_skipped.payload = chunk.payload;
    if (kind.container) {
        if (!m_levels.TryAdd(Level{k - HEADER_SIZE, id, p, length})) {
            m_outOfMemory = true;
            m_ended = true;
            return false;
        }
        return true;
    }
    m_file->Seek(k - HEADER_SIZE);
    return true;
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

// Reads what the body starts with, into payload. Every read stays inside the body.
CChunkReader::Taken CChunkReader::ReadPayload(const ChunkPayloadKind& kind, LONG count, PayloadFacts& payload)
{
    payload = PayloadFacts{};
    switch (kind.payload) {
    case PAYLOAD_VERSION: {
        BYTE bytes[4];
        payload.offset = m_file->Tell();
        const Taken taken = ReadField(count, bytes, 4, "version");
        if (taken.fault == Taken::NONE) {
            payload.kind = PayloadFacts::VERSION;
            payload.version = ReadLong(bytes);
        }
        return taken;
    }
    case PAYLOAD_ARRAY:
        return ReadArrayCount(count, kind, payload);
    case PAYLOAD_POSITION:
        return ReadField(count, nullptr, kind.size, "position");
    case PAYLOAD_NONE:
        break;
    }
    return Taken{count};
}

// Takes a field of size bytes from the start of what is left of the body: reads it into bytes,
// or passes over it when bytes is null. A fault when the body cannot hold it or the file ends
// inside it.
CChunkReader::Taken CChunkReader::ReadField(LONG count, BYTE* bytes, int size, LPCTSTR what)
{
    const LONG body = count - HEADER_SIZE;
    if (body < size)
        return Taken{count, Taken::SHORT_BODY, size, what};
    if (!bytes) {
        m_file->Seek(size);
    } else if (m_file->Read(bytes, static_cast<size_t>(size)) < static_cast<size_t>(size)) {
        return Taken{count, Taken::FILE_END};
    }
    return Taken{count - size};
}

// Appends the NUL-terminated name that opens the body to m_named, byte for byte, when labels
// are wanted. The name and its terminator must lie within the body.
CChunkReader::Taken CChunkReader::ReadName(LONG count)
{
    for (;;) {
        if (count - HEADER_SIZE < 1)
            return Taken{count, Taken::NO_TERMINATOR};
        --count;
        const int c = m_file->ReadByte();
        if (c == CFileStream::EOF_BYTE)
            return Taken{count, Taken::FILE_END};
        if (c == 0)
            break;
        if (m_labels && !m_named.TryAdd(static_cast<char>(c)))
            return Taken{count, Taken::OUT_OF_MEMORY};
    }
    if (m_labels && !m_named.TryAdd('"'))
        return Taken{count, Taken::OUT_OF_MEMORY};
    return Taken{count};
}

bool CChunkReader::AppendToNamed(std::string_view text)
{
    if (!m_named.Reserve(text.size()))
        return false;
    std::memcpy(m_named.ExtendReserved(text.size()), text.data(), text.size());
    return true;
}

// Summarises a counted array: its 2-byte count must be in the body and the file. Elements that
// do not fit in the body leave nothing of the count but the header, and the rest of the body
// is passed over.
CChunkReader::Taken CChunkReader::ReadArrayCount(LONG count, const ChunkPayloadKind& kind, PayloadFacts& payload)
{
    BYTE bytes[2];
    payload.offset = m_file->Tell();
    const Taken taken = ReadField(count, bytes, 2, "array count");
    if (taken.fault != Taken::NONE)
        return taken;
    payload.kind = PayloadFacts::ARRAY;
    payload.word = kind.word;
    payload.elementSize = kind.size;
    payload.count = ReadWord(bytes);
    payload.fits = true;
    const LONG elements = payload.count * kind.size;
    const LONG after = taken.count - HEADER_SIZE;
    if (after < elements) {
        payload.fits = false;
        m_file->Seek(after);
        return Taken{HEADER_SIZE};
    }
    m_file->Seek(elements);
    return Taken{taken.count - elements};
}

// A chunk that does not fit stands as one line in its place, and the walk of its parent's body
// ends: the position moves to the end of that body as the parent counted it, where the
// enclosing level reads its next header.
void CChunkReader::OutOfBound(CChunkSink& sink, const Level& level, int depth, WORD id, LONGLONG offset,
                              LONGLONG bodyEnd, std::string_view reason)
{
    AddDiagnostic(sink, depth, OutOfBoundText(id), offset, CAUSE_STRUCTURE, reason);
    if (sink.IsRefused())
        m_ended = true;
    m_skipped = Extent{level.id, level.offset, level.length, {}};
    m_file->Seek(bodyEnd - m_file->Tell());
}

std::string_view CChunkReader::OutOfBoundText(WORD id)
{
    char* end = PutText(PutHex(PutText(m_head, "#["), id), "]: out of bound!");
    return std::string_view(m_head, static_cast<size_t>(end - m_head));
}

bool CChunkReader::InnermostHolding(LONGLONG position, Extent& holder) const
{
    for (INT_PTR i = m_levels.GetSize(); i-- > 0;) {
        const Level& level = m_levels[i];
        holder = Extent{level.id, level.offset, level.length, {}};
        if (holder.Holds(position))
            return true;
    }
    return false;
}

void CChunkReader::FileEnds(CChunkSink& sink, int depth, std::string_view text, LONGLONG readAt, LONGLONG end,
                            const Extent* cut, EndAt at)
{
    m_ended = true;
    m_fileEnd = true;
    if (const int error = m_file->GetError()) {
        char line[LABEL_NUMBERS_SIZE + 64];
        const int n = std::snprintf(line, sizeof line, "read error: %s", std::strerror(error));
        AddDiagnostic(sink, depth, std::string_view(line, static_cast<size_t>(std::min<int>(n, sizeof line - 1))),
                      readAt, CAUSE_READ_ERROR, std::strerror(error));
        return;
    }
    AddDiagnostic(sink, depth, text, end, CAUSE_FILE_END, FileEndReason(end, cut, at, readAt).View());
}

namespace {

// An array's elements in a reason: "vertex", "vertices".
LPCTSTR ElementNoun(LPCTSTR word, bool plural)
{
    if (std::strcmp(word, "vertex") == 0)
        return plural ? "vertices" : "vertex";
    if (std::strcmp(word, "mapcoors") == 0)
        return plural ? "mapping coordinates" : "mapping coordinate";
    if (std::strcmp(word, "facelist") == 0)
        return plural ? "faces" : "face";
    return plural ? "elements" : "element";
}

} // namespace

// "the file ends at #1388, inside [4140] TRI_MAPPINGCOORS at #12F3: 149 of its 264 bytes are
// there, 18 of its 32 mapping coordinates are whole"; where the end falls where a header is
// expected, or inside one, the container whose body goes on.
CString CChunkReader::FileEndReason(LONGLONG end, const Extent* cut, EndAt at, LONGLONG readAt)
{
    char text[256];
    int n = std::snprintf(text, sizeof text, "the file ends at #%llX", static_cast<unsigned long long>(end));
    const auto room = [&] { return n < static_cast<int>(sizeof text) ? sizeof text - static_cast<size_t>(n) : 0; };
    if (at == END_AT_HEADER) {
        n += std::snprintf(text + n, room(), ", where a header is expected");
    } else if (at == END_IN_HEADER) {
        const long long into = end - readAt;
        n += std::snprintf(text + n, room(), ", %lld byte%s into a chunk header", into, Plural(into));
    }
    if (cut) {
        const long long there = end - cut->offset;
        n += std::snprintf(text + n, room(), "%s [%x] %s at #%llX: %lld of its %d byte%s %s there",
                           at == END_PASSED ? ", inside" : " inside", cut->id, GetChunkName(cut->id),
                           static_cast<unsigned long long>(cut->offset), there, cut->length, Plural(cut->length),
                           there == 1 ? "is" : "are");
        const PayloadFacts& array = cut->payload;
        const LONGLONG first = array.offset + 2;
        if (array.kind == PayloadFacts::ARRAY && array.fits && array.elementSize > 0 &&
            end < first + static_cast<LONGLONG>(array.count) * array.elementSize) {
            const long long whole = end <= first ? 0 : (end - first) / array.elementSize;
            n += std::snprintf(text + n, room(), ", %lld of its %d %s %s whole", whole, array.count,
                               ElementNoun(array.word, array.count != 1), whole == 1 ? "is" : "are");
        }
    }
    return CString(std::string_view(text, static_cast<size_t>(std::min<int>(n, static_cast<int>(sizeof text) - 1))));
}
