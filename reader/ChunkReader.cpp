#include "reader/ChunkReader.h"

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
        m_reason = error == CFileStream::NOT_A_FILE || error == 0 ? "Not a regular file" : std::strerror(error);
        AddDiagnostic(sink, 0, "file not found!", DiagnosticFacts::NO_OFFSET, CAUSE_OPEN);
        sink.End(-1);
        return;
    }
    // Bytes the file does not have count as 0, so a file of one byte 0x50 shows [50].
    BYTE bytes[HEADER_SIZE] = {};
    const size_t got = m_file->Read(bytes, HEADER_SIZE);
    const WORD id = ReadWord(bytes);
    const LONG length = ReadLong(bytes + 2);
    if (got < HEADER_SIZE || id != MAIN3DS) {
        if (got == 0)
            m_reason = "the file is empty";
        else if (got < HEADER_SIZE)
            m_reason.Format("the file holds %d bytes, fewer than a 6-byte header", static_cast<int>(got));
        else
            m_reason.Format("the first chunk's id is %x, not the 4d4d of a 3DS file", id);
        m_label.Format("unknown format: [%x]", id);
        AddDiagnostic(sink, 0, m_label.View(), 0, CAUSE_FORMAT);
    } else {
        // The root's length is taken as it stands: its children are tested against it.
        const LONG body = Minus(length, HEADER_SIZE);
        m_label.Format("[%x]:%d root", id, body);
        ChunkFacts root{id, GetChunkName(id), 0, length, false, {}, HEADER_SIZE, {}};
        sink.AddChunk(0, m_labels ? m_label.View() : std::string_view(), root);
        outOfMemoryDepth = 1;
        if (!sink.IsFull()) {
            Walk(sink, Level{body, id, 0, length});
            // A file cut short inside its last chunk's body: every chunk fitted its parent,
            // but the root reaches past the end of the file.
            const LONGLONG size = m_file->GetLength();
            if (!m_fileEnd && !sink.IsFull() && !m_outOfMemory && size >= 0 && length > size) {
                m_reason.Format("the file ends %lld bytes before the end of the root",
                                static_cast<long long>(length - size));
                AddDiagnostic(sink, 1, "# slack", size, CAUSE_FILE_END);
            }
        }
    }
    if (sink.IsFull() || m_outOfMemory) {
        m_reason = "the walk ran out of memory";
        AddDiagnostic(sink, outOfMemoryDepth, "# out of memory", DiagnosticFacts::NO_OFFSET, CAUSE_MEMORY);
    }
    const LONGLONG size = m_file->GetSize();
    m_file->Close();
    sink.End(size);
}

void CChunkReader::AddDiagnostic(CChunkSink& sink, int depth, std::string_view text, LONGLONG offset,
                                 DiagnosticCause cause)
{
    sink.AddDiagnostic(depth, text, DiagnosticFacts{offset, m_reason.View(), cause});
}

bool CChunkReader::ReadHeader(WORD& id, LONG& length)
{
    BYTE spare[HEADER_SIZE];
    const BYTE* bytes = m_file->ReadInPlace(HEADER_SIZE, spare);
    if (!bytes)
        return false;
    id = ReadWord(bytes);
    length = ReadLong(bytes + 2);
    return true;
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
        const LONGLONG got = m_file->Tell() - p;
        m_reason.Format("%lld byte%s left where a 6-byte header is expected", static_cast<long long>(got),
                        Plural(got));
        AddDiagnostic(sink, depth, "# slack", p, CAUSE_FILE_END);
        m_fileEnd = true;
        m_ended = true;
        return false;
    }
    // A chunk never ends past its parent's body and is never shorter than its header.
    if (length < HEADER_SIZE) {
        m_reason.Format("length %d is shorter than the 6-byte header", length);
        OutOfBound(sink, depth, id, p, p + left);
        return false;
    }
    if (length > left) {
        m_reason.Format("length %d exceeds the %d bytes left in its parent", length, left);
        OutOfBound(sink, depth, id, p, p + left);
        return false;
    }
    level.left = left - length;

    ChunkFacts chunk{id, GetChunkName(id), p, length, IsNamedChunk(id), {}, 0, {}};
    std::string_view label = m_labels ? SetChunkLabel(id, length - HEADER_SIZE, chunk.name) : std::string_view();
    Taken taken = ReadPayload(id, length, chunk.payload);
    if (!taken.fault && chunk.named) {
        // A name makes the label as long as the file allows; it grows in m_label.
        m_label.SetString(label.data(), static_cast<int>(label.size()));
        const int nameStart = m_label.GetLength() + 4;
        taken = ReadName(taken.count);
        if (m_labels) {
            label = m_label.View();
            // The name stands between the label's opening quote and its closing one.
            chunk.storedName = label.substr(static_cast<size_t>(nameStart), label.size() - nameStart - 1);
        }
    }
    if (taken.fault) {
        OutOfBound(sink, depth, id, p, p + left);
        return false;
    }
    LONG k = taken.count;
    chunk.rest = m_file->Tell();

    sink.AddChunk(depth, label, chunk);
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
            AddDiagnostic(sink, depth + 1, "#out of band array", chunk.payload.offset, CAUSE_STRUCTURE);
        }
        break;
    }
    if (sink.IsFull()) {
        m_ended = true;
        return false;
    }
    if (IsContainerChunk(id)) {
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

// Reads what the id's body starts with, into payload. Every read stays inside the body.
CChunkReader::Taken CChunkReader::ReadPayload(WORD id, LONG count, PayloadFacts& payload)
{
    const ChunkPayloadKind* kind = FindPayloadKind(id);
    if (!kind)
        return Taken{count, false};
    switch (kind->payload) {
    case PAYLOAD_VERSION: {
        BYTE bytes[4];
        payload.offset = m_file->Tell();
        const Taken taken = ReadField(count, bytes, 4, "version");
        if (!taken.fault) {
            payload.kind = PayloadFacts::VERSION;
            payload.version = ReadLong(bytes);
        }
        return taken;
    }
    case PAYLOAD_ARRAY:
        return ReadArrayCount(count, *kind, payload);
    case PAYLOAD_POSITION:
        return ReadField(count, nullptr, kind->size, "position");
    case PAYLOAD_NONE:
        break;
    }
    return Taken{count, false};
}

// Takes a field of size bytes from the start of what is left of the body: reads it into bytes,
// or passes over it when bytes is null. A fault when the body cannot hold it or the file ends
// inside it.
CChunkReader::Taken CChunkReader::ReadField(LONG count, BYTE* bytes, int size, LPCTSTR what)
{
    const LONG body = count - HEADER_SIZE;
    if (body < size) {
        m_reason.Format("a body of %d byte%s cannot hold the %d-byte %s", body, Plural(body), size, what);
        return Taken{count, true};
    }
    if (!bytes) {
        m_file->Seek(size);
    } else if (m_file->Read(bytes, static_cast<size_t>(size)) < static_cast<size_t>(size)) {
        m_reason.Format("the file ends inside the %d-byte %s", size, what);
        return Taken{count, true};
    }
    return Taken{count - size, false};
}

// Appends the NUL-terminated name that opens the body to m_label, byte for byte, when labels
// are wanted. The name and its terminator must lie within the body.
CChunkReader::Taken CChunkReader::ReadName(LONG count)
{
    if (m_labels)
        m_label += " - \"";
    for (;;) {
        if (count - HEADER_SIZE < 1) {
            m_reason = "the name has no 0 before the end of its body";
            return Taken{count, true};
        }
        --count;
        const int c = m_file->ReadByte();
        if (c == CFileStream::EOF_BYTE) {
            m_reason = "the file ends inside the name";
            return Taken{count, true};
        }
        if (c == 0)
            break;
        if (m_labels)
            m_label += static_cast<char>(c);
    }
    if (m_labels)
        m_label += '"';
    return Taken{count, false};
}

// Summarises a counted array: its 2-byte count must be in the body and the file. Elements that
// do not fit in the body leave nothing of the count but the header, and the rest of the body
// is passed over.
CChunkReader::Taken CChunkReader::ReadArrayCount(LONG count, const ChunkPayloadKind& kind, PayloadFacts& payload)
{
    BYTE bytes[2];
    payload.offset = m_file->Tell();
    const Taken taken = ReadField(count, bytes, 2, "array count");
    if (taken.fault)
        return taken;
    payload.kind = PayloadFacts::ARRAY;
    payload.word = kind.word;
    payload.elementSize = kind.size;
    payload.count = ReadWord(bytes);
    const LONG elements = payload.count * kind.size;
    const LONG after = taken.count - HEADER_SIZE;
    if (after < elements) {
        m_reason.Format("%d elements of %d bytes do not fit in the %d bytes after the count", payload.count,
                        kind.size, after);
        payload.fits = false;
        m_file->Seek(after);
        return Taken{HEADER_SIZE, false};
    }
    m_file->Seek(elements);
    return Taken{taken.count - elements, false};
}

// A chunk that does not fit stands as one line in its place, and the walk of its parent's body
// ends: the position moves to the end of that body as the parent counted it, where the
// enclosing level reads its next header.
void CChunkReader::OutOfBound(CChunkSink& sink, int depth, WORD id, LONGLONG offset, LONGLONG bodyEnd)
{
    char text[LABEL_NUMBERS_SIZE];
    char* end = PutText(PutHex(PutText(text, "#["), id), "]: out of bound!");
    AddDiagnostic(sink, depth, std::string_view(text, static_cast<size_t>(end - text)), offset, CAUSE_STRUCTURE);
    if (sink.IsFull())
        m_ended = true;
    m_file->Seek(bodyEnd - m_file->Tell());
}
