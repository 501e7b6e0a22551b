#include "reader/ChunkReader.h"

#include "reader/BodyReader.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkVocabulary.h"
#include "reader/LabelFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The ending of "byte" for a count of them in a reason.
LPCTSTR Plural(LONGLONG count)
{
    return count == 1 ? "" : "s";
}

// A length field as the count of bytes it stands for: one of 2^31 or more is that many, not a
// negative number.
unsigned long long Unsigned(LONG length)
{
    return static_cast<uint32_t>(length);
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

void CChunkReader::Load(LPCTSTR path, CChunkSink& sink)
{
    m_stream.Open(path);
    Load(m_stream, sink);
}

void CChunkReader::Load(CFileStream& file, CChunkSink& sink)
{
    m_file = &file;
    m_labels = sink.WantsLabels();
    m_chunkLabels = m_labels && !sink.WritesChunkLabels();
    m_bodies = sink.WantsBodies();
    m_state = WALKING;
    if (!m_file->IsOpen()) {
        const int error = m_file->GetError();
        AddDiagnostic(sink, 0, NOT_FOUND,
                      DiagnosticFacts{DiagnosticFacts::NO_OFFSET,
                                      error == CFileStream::NOT_A_FILE || error == 0 ? "Not a regular file"
                                                                                     : std::strerror(error),
                                      CAUSE_OPEN});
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
        AddDiagnostic(sink, 0, m_label.View(),
                      DiagnosticFacts{static_cast<LONGLONG>(got < HEADER_SIZE ? got : 0), reason.View(), CAUSE_FORMAT});
        if (sink.GetRefusal() == REFUSAL_MEMORY)
            AddDiagnostic(sink, 0, "# out of memory",
                          DiagnosticFacts{DiagnosticFacts::NO_OFFSET, "the walk ran out of memory", CAUSE_MEMORY});
    } else {
        LoadRoot(sink, id, length);
    }
    if (m_file->HasChanged()) {
        AddDiagnostic(sink, 0, "# file changed",
                      DiagnosticFacts{DiagnosticFacts::NO_OFFSET, "the file changed while it was read", CAUSE_CHANGED});
    }
    // A sink that stopped needs no more of the input: a pipe is not read on to its end. (Any
    // other pipe is read on, for its size, up to the stream's bound past the position.)
    const LONGLONG size = sink.IsRefused() ? m_file->GetLength() : m_file->GetSize();
    m_file->Close();
    sink.End(size);
}

// The root and everything under it; the root closes after the last line inside it, and bytes
// after its end are said outside it.
void CChunkReader::LoadRoot(CChunkSink& sink, WORD id, LONG length)
{
    // The root's length is taken as it stands: its children are tested against it.
    const LONG body = Minus(length, HEADER_SIZE);
    m_label.Format("[%x]:%d root", id, body);
    ChunkFacts root{id, GetChunkName(id), 0, length, false, {}, HEADER_SIZE, {}};
    sink.AddChunk(0, m_labels ? m_label.View() : std::string_view(), root);
    if (sink.IsRefused())
        m_state = SINK_REFUSED;
    else
        Walk(sink, Level{0, length, id}, HEADER_SIZE + static_cast<LONGLONG>(body));
    // A file cut short inside a body that was passed over: every chunk fitted its parent, but
    // the root reaches past the end of the file.
    const LONGLONG size = m_file->GetLength();
    const Extent whole{id, 0, length, {}};
    if (m_state == WALKING && size >= 0 && length > size)
        FileEnds(sink, 1, "# slack", size, size, m_skipped.Holds(size) ? &m_skipped : &whole, END_PASSED);
    if (m_state == OUT_OF_MEMORY || sink.GetRefusal() == REFUSAL_MEMORY) {
        AddDiagnostic(sink, 1, "# out of memory",
                      DiagnosticFacts{DiagnosticFacts::NO_OFFSET, "the walk ran out of memory", CAUSE_MEMORY});
    }
    sink.EndChunk(0);
    if (m_state == WALKING && !sink.IsRefused())
        AddTrailing(sink, length);
}

void CChunkReader::AddDiagnostic(CChunkSink& sink, int depth, std::string_view text, const DiagnosticFacts& facts)
{
    sink.AddDiagnostic(depth, text, facts);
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
    // A stream that goes on past what is counted of it has at least that many.
    const bool atLeast = m_file->IsSizeAtLeast();
    int n = std::snprintf(text, sizeof text, "%s%lld byte%s follow%s the root's end", atLeast ? "at least " : "",
                          static_cast<long long>(after), Plural(after), after == 1 && !atLeast ? "s" : "");
    if (another)
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "; another 3DS root of length %d begins there",
                           length);
    DiagnosticFacts facts{rootLength, std::string_view(text, static_cast<size_t>(n)), CAUSE_TRAILING};
    facts.trailing = after;
    facts.nextRoot = another ? length : 0;
    AddDiagnostic(sink, 0, "# slack", facts);
}

// Walks the root's body, and every container inside it, on m_levels instead of the thread's
// stack: a container read pushes its level, a level whose body is used up or cut short is
// popped and its chunk closed, and a line that ends the walk ("# slack", a full sink) closes
// every level but the root's, which LoadRoot closes.
void CChunkReader::Walk(CChunkSink& sink, Level root, LONGLONG rootEnd)
{
    m_rootEnd = rootEnd;
    m_levels.RemoveAll();
    if (!m_levels.TryAdd(root)) {
        m_state = OUT_OF_MEMORY;
        return;
    }
    while (m_state == WALKING) {
        const int depth = static_cast<int>(m_levels.GetSize());
        const LONGLONG end = EndOf(depth - 1);
        if (m_file->Tell() == end || !ReadChild(sink, end, depth)) {
            if (depth == 1)
                break;
            m_levels.RemoveLast();
            sink.EndChunk(depth - 1);
        }
    }
    for (INT_PTR depth = m_levels.GetSize(); depth-- > 1;) {
        m_levels.RemoveLast();
        sink.EndChunk(static_cast<int>(depth));
    }
}

// Reads the next child of a level: its header and its fit, its payload and name, its lines;
// then goes down into it or past it. The child's lines are at depth, one below the level's
// container.
bool CChunkReader::ReadChild(CChunkSink& sink, LONGLONG end, int depth)
{
    size_t ahead;
    const BYTE* bytes = m_file->Ahead(ahead);
    // A run of plain leaves is passed in its own loop; a chunk of any other kind (a container,
    // as every level of a deeply nested file is) goes straight to the stream's reading, without
    // that loop's set-up.
    if (ahead < HEADER_SIZE)
        return ReadNext(sink, end, depth);
    const ChunkKind& kind = DescribeChunk(ReadWord(bytes));
    if (!kind.plain)
        return kind.container && !kind.payload && !kind.named && !m_chunkLabels
                   ? EnterContainer(sink, end, depth, bytes, kind)
                   : ReadNext(sink, end, depth);
    const LONGLONG p = PassLeaves(sink, depth, end, bytes, ahead);
    if (m_state != WALKING)
        return false;
    return p == end || ReadNext(sink, end, depth);
}

// Plain leaves (nothing to read before the body, no body for the sink), most of a dense file,
// are read where their headers lie in the stream's window, one after another while the level
// goes on: one call to the sink each, then past the body. The position is kept here and given
// back to the stream when the run ends, at the first chunk that is not such a leaf, whose
// header is not whole in the window, or at the level's end; returns it. Its own function, so
// that what the loop keeps stays in registers across the sink's call.
__attribute__((noinline)) LONGLONG CChunkReader::PassLeaves(CChunkSink& sink, int depth, LONGLONG end,
                                                            const BYTE* bytes, size_t ahead)
{
    LONGLONG p = m_file->Tell();
    const LONGLONG start = p;
    // The longest leaf taken here: any, unless the sink reads bodies, then only an empty one.
    const LONG longest = m_bodies ? HEADER_SIZE : 0x7FFFFFFF;
    const bool labels = m_chunkLabels;
    // Field by field, and what is the same for every such leaf once: the compiler would clear
    // the whole structure with a string instruction whose start costs more than a leaf's walk.
    ChunkFacts chunk;
    chunk.named = false;
    chunk.storedName = {};
    chunk.payload.kind = PayloadFacts::NONE;
    WORD id = 0;
    LONG length = 0;
    do {
        id = ReadWord(bytes);
        length = ReadLong(bytes + 2);
        const ChunkKind& kind = DescribeChunk(id);
        if (!kind.plain || length < HEADER_SIZE || length > end - p || length > longest)
            break;
        chunk.id = id;
        chunk.name = kind.name;
        chunk.offset = p;
        chunk.size = length;
        chunk.rest = p + HEADER_SIZE;
        sink.AddPlainLeaf(depth, labels ? SetChunkLabel(id, length - HEADER_SIZE, kind) : std::string_view(), chunk);
        if (sink.IsRefused()) {
            m_file->Seek(p + HEADER_SIZE - m_file->Tell());
            m_state = SINK_REFUSED;
            return p;
        }
        p += length;
        bytes += length;
    } while (p != end && static_cast<size_t>(length) < ahead && (ahead -= static_cast<size_t>(length)) >= HEADER_SIZE);
    if (p != start) {
        // The last leaf passed over, as Descend notes it.
        const Extent last{chunk.id, chunk.offset, chunk.size, {}};
        m_skipped.id = last.id;
        m_skipped.offset = last.offset;
        m_skipped.length = last.length;
        m_skipped.payload.kind = PayloadFacts::NONE;
    }
    m_file->Seek(p - m_file->Tell());
    return p;
}

// A container whose body begins with its sub-chunks (no payload, no name), its header whole in
// the stream's window, for a sink that wants no label built for it (it writes its own, or shows
// none): its line, and down into it, as ReadNext would do it but with nothing else to read. One
// that does not fit is ReadNext's to say.
bool CChunkReader::EnterContainer(CChunkSink& sink, LONGLONG end, int depth, const BYTE* bytes, const ChunkKind& kind)
{
    const LONGLONG p = m_file->Tell();
    const LONG length = ReadLong(bytes + 2);
    if (!LengthFits(length, end - p))
        return ReadNext(sink, end, depth);
    m_file->Seek(HEADER_SIZE);
    ChunkFacts chunk;
    chunk.id = ReadWord(bytes);
    chunk.name = kind.name;
    chunk.offset = p;
    chunk.size = length;
    chunk.named = false;
    chunk.storedName = {};
    chunk.rest = p + HEADER_SIZE;
    chunk.payload.kind = PayloadFacts::NONE;
    sink.AddChunk(depth, std::string_view(), chunk);
    if (sink.IsRefused()) {
        sink.EndChunk(depth);
        m_state = SINK_REFUSED;
        return false;
    }
    return Descend(sink, depth, chunk, true, length);
}

// Reads the next child through the stream: its header, its fit, and the rest.
bool CChunkReader::ReadNext(CChunkSink& sink, LONGLONG end, int depth)
{
    const LONGLONG p = m_file->Tell();
    WORD id;
    LONG length;
    if (!ReadHeader(id, length)) {
        HeaderCut(sink, depth, p);
        return false;
    }
    const ChunkKind& kind = DescribeChunk(id);
    ChunkFacts chunk;
    chunk.id = id;
    chunk.name = kind.name;
    chunk.offset = p;
    chunk.size = length;
    chunk.named = kind.named;
    chunk.storedName = {};
    chunk.payload.kind = PayloadFacts::NONE;
    // A chunk never ends past its parent's body and is never shorter than its header.
    const LONG left = static_cast<LONG>(end - p);
    if (!LengthFits(length, left)) {
        ChunkOutOfBound(sink, depth, chunk, left);
        return false;
    }
    return ReadChunk(sink, depth, kind, chunk);
}

void CChunkReader::ChunkOutOfBound(CChunkSink& sink, int depth, const ChunkFacts& chunk, LONG left)
{
    char reason[96];
    const int n = FormatLengthFault(reason, sizeof reason, chunk.size, left);
    OutOfBound(sink, depth, chunk, std::string_view(reason, static_cast<size_t>(std::clamp(n, 0, int{sizeof reason} - 1))));
}

// A chunk that fits: its payload and name, its lines, and down into it or past it.
bool CChunkReader::ReadChunk(CChunkSink& sink, int depth, const ChunkKind& kind, ChunkFacts& chunk)
{
    const WORD id = chunk.id;
    const LONG length = chunk.size;
    std::string_view label =
        m_labels && (m_chunkLabels || kind.named) ? SetChunkLabel(id, length - HEADER_SIZE, kind) : std::string_view();
    const Leading leading = ReadLeading(kind, length, chunk, label);
    if (leading.fault != Leading::NONE) {
        LeadingFault(sink, depth, chunk, leading);
        return false;
    }
    chunk.rest = m_file->Tell();
    AddLines(sink, depth, label, chunk, kind.container);
    // A long name's room is given back at once.
    if (chunk.named && m_named.GetSize() > 4096) {
        m_named.RemoveAll();
        m_named.FreeExtra();
    }
    if (sink.IsRefused()) {
        sink.EndChunk(depth);
        m_state = SINK_REFUSED;
        return false;
    }
    return Descend(sink, depth, chunk, kind.container, leading.unread);
}

void CChunkReader::HeaderCut(CChunkSink& sink, int depth, LONGLONG at)
{
    // The bytes that were there, or where the file now ends when there were none.
    const LONGLONG got = m_file->Tell() - at;
    const LONGLONG size = m_file->GetLength();
    const LONGLONG end = got > 0 ? at + got : size >= 0 && size < at ? size : at;
    const EndAt where = end > at ? END_IN_HEADER : end == at ? END_AT_HEADER : END_PASSED;
    // Past the end, a body passed over holds it; otherwise the container being walked.
    Extent holder;
    const Extent* cut = where == END_PASSED && m_skipped.Holds(end) ? &m_skipped
                        : InnermostHolding(end, holder)             ? &holder
                                                                    : nullptr;
    FileEnds(sink, depth, "# slack", at, end, cut, where);
}

CChunkReader::Leading CChunkReader::ReadLeading(const ChunkKind& kind, LONG length, ChunkFacts& chunk,
                                                std::string_view& label)
{
    Leading leading = kind.payload ? ReadPayload(*kind.payload, length, chunk.payload) : Leading{length};
    if (leading.fault != Leading::NONE || !chunk.named)
        return leading;
    // A name makes the label as long as the file allows; it grows in m_named.
    m_named.RemoveAll();
    const size_t nameStart = label.size() + 4;
    if (m_labels && !(AppendToNamed(label) && AppendToNamed(" - \"")))
        return Leading{leading.unread, Leading::OUT_OF_MEMORY};
    leading = ReadName(leading.unread);
    if (m_labels && leading.fault == Leading::NONE) {
        // No more room than the label takes, so that a sink's copy of a long name costs no
        // more than the name itself again.
        m_named.FreeExtra();
        label = std::string_view(m_named.GetData(), static_cast<size_t>(m_named.GetSize()));
        // The name stands between the label's opening quote and its closing one.
        chunk.storedName = label.substr(nameStart, label.size() - nameStart - 1);
    }
    return leading;
}

void CChunkReader::LeadingFault(CChunkSink& sink, int depth, const ChunkFacts& chunk, const Leading& leading)
{
    switch (leading.fault) {
    case Leading::NONE:
        return;
    case Leading::OUT_OF_MEMORY:
        m_named.RemoveAll();
        m_named.FreeExtra();
        m_state = OUT_OF_MEMORY;
        return;
    case Leading::FILE_END: {
        const Extent cut{chunk.id, chunk.offset, chunk.size, chunk.payload};
        const LONGLONG end = m_file->Tell();
        FileEnds(sink, depth, OutOfBoundText(chunk.id), end, end, &cut, END_PASSED);
        return;
    }
    case Leading::SHORT_BODY:
    case Leading::NO_TERMINATOR: {
        CString reason;
        if (leading.fault == Leading::NO_TERMINATOR) {
            reason = "the name has no 0 before the end of its body";
        } else {
            const LONG body = leading.unread - HEADER_SIZE;
            reason.Format("a body of %d byte%s cannot hold the %d-byte %s", body, Plural(body), leading.fieldSize,
                          leading.field);
        }
        OutOfBound(sink, depth, chunk, reason.View());
        return;
    }
    }
}

void CChunkReader::AddLines(CChunkSink& sink, int depth, std::string_view label, const ChunkFacts& chunk,
                            bool container)
{
    sink.AddChunk(depth, label, chunk);
    const PayloadFacts& payload = chunk.payload;
    switch (payload.kind) {
    case PayloadFacts::NONE:
        break;
    case PayloadFacts::VERSION: {
        char text[LABEL_NUMBERS_SIZE];
        char* end = PutDecimal(PutText(text, "--version="), payload.version);
        sink.AddDetail(depth + 1, std::string_view(text, static_cast<size_t>(end - text)), payload);
        break;
    }
    case PayloadFacts::ARRAY:
        if (payload.fits) {
            char text[LABEL_NUMBERS_SIZE];
            char* end = PutText(PutText(text, "--"), payload.word);
            *end++ = '[';
            end = PutDecimal(end, payload.count);
            *end++ = ']';
            sink.AddDetail(depth + 1, std::string_view(text, static_cast<size_t>(end - text)), payload);
        } else {
            const int n = payload.count;
            const LONG after = chunk.size - HEADER_SIZE - 2;
            CString reason;
            reason.Format("%d element%s of %d bytes %s not fit in the %d byte%s after the count", n, Plural(n),
                          payload.elementSize, n == 1 ? "does" : "do", after, Plural(after));
            DiagnosticFacts facts{payload.offset, reason.View(), CAUSE_STRUCTURE};
            facts.chunk = DiagnosticFacts::Chunk{chunk.id, chunk.offset, chunk.size};
            AddDiagnostic(sink, depth + 1, "#out of band array", facts);
        }
        break;
    }
    const LONGLONG start = chunk.offset + HEADER_SIZE;
    const LONGLONG end = container ? chunk.rest : chunk.offset + chunk.size;
    if (m_bodies && end > start && !sink.IsRefused()) {
        // The body from its first byte: the walk has read its payload and name already, and
        // goes on from where it stands now.
        const LONGLONG resume = m_file->Tell();
        m_file->Seek(start - resume);
        CBodyReader body(*m_file, start, end);
        sink.AddBody(depth + 1, chunk, body);
        m_file->Seek(resume - m_file->Tell());
    }
}

// Inlined where it is called: out of line, its call and the registers saved around it took 42 of
// the 177 instructions the walk spent on each level of a deeply nested file.
__attribute__((always_inline)) inline bool CChunkReader::Descend(CChunkSink& sink, int depth, const ChunkFacts& chunk,
                                                                 bool container, LONG unread)
{
    // A body passed over may hold the file's end: a leaf's, or a container's leading array.
    m_skipped.id = chunk.id;
    m_skipped.offset = chunk.offset;
    m_skipped.length = chunk.size;
    m_skipped.payload.kind = chunk.payload.kind;
    if (chunk.payload.kind == PayloadFacts::ARRAY)
        m_skipped.payload = chunk.payload;
    if (container) {
        if (!m_levels.TryAdd(Level{static_cast<uint32_t>(chunk.offset + chunk.size), chunk.size, chunk.id})) {
            sink.EndChunk(depth);
            m_state = OUT_OF_MEMORY;
            return false;
        }
        return true;
    }
    m_file->Seek(unread - HEADER_SIZE);
    sink.EndChunk(depth);
    return true;
}

// "[id]:body - NAME", as "[%x]:%d - %s" prints it, in m_head.
std::string_view CChunkReader::SetChunkLabel(WORD id, LONG body, const ChunkKind& kind)
{
    char* end = PutChunkLabel(m_head, id, body, kind.name, kind.nameLength);
    return std::string_view(m_head, static_cast<size_t>(end - m_head));
}

// Reads what the body starts with, into payload. Every read stays inside the body.
CChunkReader::Leading CChunkReader::ReadPayload(const ChunkPayloadKind& kind, LONG unread, PayloadFacts& payload)
{
    payload = PayloadFacts{};
    switch (kind.payload) {
    case PAYLOAD_VERSION: {
        BYTE bytes[4];
        payload.offset = m_file->Tell();
        const Leading leading = ReadField(unread, bytes, 4, "version");
        if (leading.fault == Leading::NONE) {
            payload.kind = PayloadFacts::VERSION;
            payload.version = ReadLong(bytes);
        }
        return leading;
    }
    case PAYLOAD_ARRAY:
        return ReadArrayCount(unread, kind, payload);
    case PAYLOAD_POSITION:
        return ReadField(unread, nullptr, kind.size, "position");
    case PAYLOAD_NONE:
        break;
    }
    return Leading{unread};
}

// Takes a field of size bytes from the start of what is left of the body: reads it into bytes,
// or passes over it when bytes is null. A fault when the body cannot hold it or the file ends
// inside it.
CChunkReader::Leading CChunkReader::ReadField(LONG unread, BYTE* bytes, int size, LPCTSTR what)
{
    const LONG body = unread - HEADER_SIZE;
    if (body < size)
        return Leading{unread, Leading::SHORT_BODY, size, what};
    if (!bytes) {
        m_file->Seek(size);
    } else if (m_file->Read(bytes, static_cast<size_t>(size)) < static_cast<size_t>(size)) {
        return Leading{unread, Leading::FILE_END};
    }
    return Leading{unread - size};
}

// Appends the NUL-terminated name that opens the body to m_named, byte for byte, when labels
// are wanted. The name and its terminator must lie within the body.
CChunkReader::Leading CChunkReader::ReadName(LONG unread)
{
    for (;;) {
        if (unread - HEADER_SIZE < 1)
            return Leading{unread, Leading::NO_TERMINATOR};
        --unread;
        const int c = m_file->ReadByte();
        if (c == CFileStream::EOF_BYTE)
            return Leading{unread, Leading::FILE_END};
        if (c == 0)
            break;
        if (m_labels && !m_named.TryAdd(static_cast<char>(c)))
            return Leading{unread, Leading::OUT_OF_MEMORY};
    }
    if (m_labels && !m_named.TryAdd('"'))
        return Leading{unread, Leading::OUT_OF_MEMORY};
    return Leading{unread};
}

bool CChunkReader::AppendToNamed(std::string_view text)
{
    if (!m_named.Reserve(text.size()))
        return false;
    std::memcpy(m_named.ExtendReserved(text.size()), text.data(), text.size());
    return true;
}

// Summarises a counted array: its 2-byte count must be in the body and the file. Elements that
// do not fit in the body leave nothing of the chunk unread but the header, and the rest of the
// body is passed over.
CChunkReader::Leading CChunkReader::ReadArrayCount(LONG unread, const ChunkPayloadKind& kind, PayloadFacts& payload)
{
    BYTE bytes[2];
    payload.offset = m_file->Tell();
    const Leading leading = ReadField(unread, bytes, 2, "array count");
    if (leading.fault != Leading::NONE)
        return leading;
    payload.kind = PayloadFacts::ARRAY;
    payload.word = kind.word;
    payload.elementSize = kind.size;
    payload.count = ReadWord(bytes);
    payload.fits = true;
    const LONG elements = payload.count * kind.size;
    const LONG after = leading.unread - HEADER_SIZE;
    if (after < elements) {
        payload.fits = false;
        m_file->Seek(after);
        return Leading{HEADER_SIZE};
    }
    m_file->Seek(elements);
    return Leading{leading.unread - elements};
}

// A chunk that does not fit stands as one line in its place, and the walk of its parent's body
// ends: the position moves to the end of that body as the parent counted it, where the
// enclosing level reads its next header.
void CChunkReader::OutOfBound(CChunkSink& sink, int depth, const ChunkFacts& chunk, std::string_view reason)
{
    DiagnosticFacts facts{chunk.offset, reason, CAUSE_STRUCTURE};
    facts.chunk = DiagnosticFacts::Chunk{chunk.id, chunk.offset, chunk.size};
    AddDiagnostic(sink, depth, OutOfBoundText(chunk.id), facts);
    if (sink.IsRefused())
        m_state = SINK_REFUSED;
    // The level is the one whose child this was: one up from the chunk's depth.
    const INT_PTR parent = depth - 1;
    const Level& level = m_levels[parent];
    const LONGLONG levelEnd = EndOf(parent);
    const LONGLONG end = chunk.offset + chunk.size;
    if (m_bodies && !sink.IsRefused() && chunk.size >= HEADER_SIZE && end <= levelEnd) {
        const LONGLONG start = chunk.offset + HEADER_SIZE;
        m_file->Seek(start - m_file->Tell());
        CBodyReader body(*m_file, start, end);
        sink.AddFaultyBody(depth, facts, body);
    }
    m_skipped = Extent{level.id, OffsetOf(parent), level.length, {}};
    m_file->Seek(levelEnd - m_file->Tell());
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
        holder = Extent{level.id, OffsetOf(i), level.length, {}};
        if (holder.Holds(position))
            return true;
    }
    return false;
}

void CChunkReader::FileEnds(CChunkSink& sink, int depth, std::string_view text, LONGLONG readAt, LONGLONG end,
                            const Extent* cut, EndAt at)
{
    m_state = FILE_ENDED;
    if (const int error = m_file->GetError()) {
        char line[LABEL_NUMBERS_SIZE + 64];
        const int n = std::snprintf(line, sizeof line, "read error: %s", std::strerror(error));
        AddDiagnostic(sink, depth, std::string_view(line, static_cast<size_t>(std::min<int>(n, sizeof line - 1))),
                      DiagnosticFacts{readAt, std::strerror(error), CAUSE_READ_ERROR});
        return;
    }
    const CString reason = FileEndReason(end, cut, at, readAt);
    DiagnosticFacts facts{end, reason.View(), CAUSE_FILE_END};
    if (cut)
        facts.chunk = DiagnosticFacts::Chunk{cut->id, cut->offset, cut->length};
    AddDiagnostic(sink, depth, text, facts);
}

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
        const unsigned long long length = Unsigned(cut->length);
        n += std::snprintf(text + n, room(), "%s [%x] %s at #%llX: %lld of its %llu byte%s %s there",
                           at == END_PASSED ? ", inside" : " inside", cut->id, GetChunkName(cut->id),
                           static_cast<unsigned long long>(cut->offset), there, length,
                           Plural(static_cast<LONGLONG>(length)), there == 1 ? "is" : "are");
        const PayloadFacts& array = cut->payload;
        const LONGLONG first = array.offset + 2;
        if (array.kind == PayloadFacts::ARRAY && array.fits && array.elementSize > 0 &&
            end < first + static_cast<LONGLONG>(array.count) * array.elementSize) {
            const long long whole = end <= first ? 0 : (end - first) / array.elementSize;
            const ChunkPayloadKind* kind = FindPayloadKind(cut->id);
            n += std::snprintf(text + n, room(), ", %lld of its %d %s %s whole", whole, array.count,
                               array.count != 1 ? kind->many : kind->one, whole == 1 ? "is" : "are");
        }
    }
    return CString(std::string_view(text, static_cast<size_t>(std::min<int>(n, static_cast<int>(sizeof text) - 1))));
}
