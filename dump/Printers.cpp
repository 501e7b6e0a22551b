#include "dump/Printers.h"

#include "dump/ValuePrinter.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkVocabulary.h"
#include "reader/LabelFormat.h"
#include "text/Escape.h"
#include "text/JsonWriter.h"
#include "text/SchemaVersions.h"
#include "values/PayloadDecoder.h"

#include <cstring>

void CDumpSink::AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts)
{
    m_damaged = true;
    if (facts.cause == CAUSE_OPEN)
        m_openError = facts.reason;
    if (facts.cause == CAUSE_READ_ERROR && !m_sawReadError) {
        m_sawReadError = true;
        m_readError = facts.reason;
    }
    PrintDiagnostic(depth, text, facts);
}

namespace {

template <size_t N>
char* Literal(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

char* Copy(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// A chunk's label is "[id]:body - NAME" from the vocabulary, plain ASCII with neither quote nor
// backslash, unless the chunk is one of the named kinds, whose label ends with the name as
// stored: only that one needs escaping, in a terminal or in JSON.
bool IsPlainLabel(const ChunkFacts& chunk)
{
    return !chunk.named;
}

// The vocabulary's name of a chunk and its length, kept in the table.
std::string_view NameOf(const ChunkFacts& chunk)
{
    const ChunkKind& kind = DescribeChunk(chunk.id);
    return chunk.name == kind.name ? std::string_view(kind.name, kind.nameLength) : std::string_view(chunk.name);
}

// The most a plain label takes, written from the facts: the numbers and the name.
size_t PlainLabelRoom(std::string_view label, std::string_view name)
{
    return label.empty() ? LABEL_NUMBERS_SIZE + name.size() : label.size();
}

// A plain label: as the walk handed it (the root's), or, where it leaves it to the printer
// (every other chunk with no stored name), "[id]:body - NAME" from the facts.
char* PlainLabel(char* p, std::string_view label, const ChunkFacts& chunk, std::string_view name)
{
    if (!label.empty())
        return Copy(p, label);
    return PutChunkLabel(p, chunk.id, chunk.size - HEADER_SIZE, name.data(), name.size());
}

constexpr char g_blanks[33] = "                                ";

// n blanks, 32 at a time: the room reserved for a line holds the last block's overreach.
char* Blanks(char* p, size_t n)
{
    for (size_t done = 0; done < n; done += 32)
        std::memcpy(p + done, g_blanks, 32);
    return p + n;
}

// Offsets below 2^36 take at most "#" and 9 digits, and so fit their 10 columns.
constexpr uint64_t NARROW_OFFSET = uint64_t{1} << 36;

} // namespace

char* CTextPrinter::Columns(char* p, const LONGLONG* offset, const LONG* size, int depth)
{
    if (!m_prefix.empty()) {
        std::memcpy(p, m_prefix.data(), m_prefix.size());
        p += m_prefix.size();
    }
    // "%10s %11d" of the offset as "#%X" and of the size, blank where a line has neither, then
    // the indentation: the blanks first, then each number written back from its column's end.
    const size_t indent = 2 + 2 * static_cast<size_t>(depth < MAX_INDENT ? depth : MAX_INDENT);
    char* column = p;  // where the offset's 10 columns begin
    if (offset && static_cast<uint64_t>(*offset) >= NARROW_OFFSET) {
        // Too wide for its column: it pushes the rest of the line on, as %10s does.
        column = WriteRightOffset(p, static_cast<uint64_t>(*offset), 10) - 10;
        p = Blanks(column + 10, 12 + indent);
    } else {
        p = Blanks(p, 22 + indent);
        if (offset)
            *(HexUpperBefore(column + 10, static_cast<uint64_t>(*offset)) - 1) = '#';
    }
    if (size) {
        // A LONG takes at most 11 columns, its sign included.
        const int64_t value = *size;
        char* start = DecimalBefore(column + 22, static_cast<uint64_t>(value < 0 ? -value : value));
        if (value < 0)
            start[-1] = '-';
    }
    if (depth > MAX_INDENT) {
        p = Literal(p, "(depth ");
        p = PutDecimal(p, depth);
        p = Literal(p, ") ");
    }
    return p;
}

namespace {

// The columns (an offset as wide as it gets), the indentation, the last blanks' overreach and
// "(depth N) ", before the text; and the line's end.
constexpr size_t TEXT_FIXED = NUMBER_ROOM + 1 + 11 + 2 + 2 * CTextPrinter::MAX_INDENT + 32 + 8 + NUMBER_ROOM + 2 + 1;

// A name may be as long as the file allows. Its line goes out a piece at a time, each piece
// escaped into the buffer and committed (and so flushed) before the next, so that the buffer
// never holds more than a piece of it: the dump's memory for a long name is the reader's copy.
constexpr size_t PIECE = size_t{16} << 10;

size_t FirstPiece(size_t size) { return size < PIECE ? size : PIECE; }

// Writes text with write, whose output takes at most perByte bytes a byte, from p, which has
// room for its first piece and after more; each later piece gets room for itself and after.
template <class Write>
char* WritePieces(COutputBuffer& out, char* p, std::string_view text, size_t perByte, size_t after, Write write)
{
    while (text.size() > PIECE) {
        p = write(p, text.substr(0, PIECE));
        out.Commit(p);
        text.remove_prefix(PIECE);
        p = out.Reserve(perByte * FirstPiece(text.size()) + after);
    }
    return write(p, text);
}

} // namespace

void CTextPrinter::AddChunk(int depth, std::string_view label, const ChunkFacts& chunk)
{
    if (IsPlainLabel(chunk)) {
        const std::string_view name = NameOf(chunk);
        char* p = m_out.Reserve(m_prefix.size() + TEXT_FIXED + PlainLabelRoom(label, name));
        p = PlainLabel(Columns(p, &chunk.offset, &chunk.size, depth), label, chunk, name);
        *p++ = '\n';
        m_out.Commit(p);
    } else {
        char* p = m_out.Reserve(m_prefix.size() + TEXT_FIXED + DisplayRoom(FirstPiece(label.size())));
        p = WritePieces(m_out, Columns(p, &chunk.offset, &chunk.size, depth), label, DisplayRoom(1), 2,
                        WriteDisplayText);
        *p++ = '\n';
        m_out.Commit(p);
    }
    // A leaf of no bytes has no body to hand on: its values are those of no bytes, at once.
    if (m_values && chunk.size == HEADER_SIZE)
        AddEmptyBody(depth + 1, chunk);
    if (m_out.HasFailed())
        Refuse(REFUSAL_OUTPUT);
}

void CTextPrinter::AddDetail(int depth, std::string_view text, const PayloadFacts&)
{
    char* p = m_out.Reserve(m_prefix.size() + TEXT_FIXED + DisplayRoom(text.size()));
    p = Columns(p, nullptr, nullptr, depth);
    p = WriteDisplayText(p, text);
    *p++ = '\n';
    m_out.Commit(p);
}

// Out of AddChunk's way, which every chunk passes through.
__attribute__((noinline)) void CTextPrinter::AddEmptyBody(int depth, const ChunkFacts& chunk)
{
    if (const PayloadLayout* layout = FindPayloadLayout(chunk.id)) {
        CTextValuePrinter values(m_out, *this, depth, m_limit);
        CPayloadDecoder::DecodeEmpty(*layout, values);
    }
}

size_t CTextPrinter::HeadRoom() const
{
    return m_prefix.size() + TEXT_FIXED;
}

void CTextPrinter::AddBody(int depth, const ChunkFacts& chunk, CBodyReader& body)
{
    const PayloadLayout* layout = FindPayloadLayout(chunk.id);
    if (!layout)
        return;
    CTextValuePrinter values(m_out, *this, depth, m_limit);
    CPayloadDecoder::Decode(*layout, body, values);
    if (m_out.HasFailed())
        Refuse(REFUSAL_OUTPUT);
}

void CTextPrinter::PrintDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts)
{
    char* p = m_out.Reserve(m_prefix.size() + TEXT_FIXED + DisplayRoom(text.size()) + 3 +
                            DisplayRoom(facts.reason.size()));
    const bool located = facts.offset != DiagnosticFacts::NO_OFFSET;
    p = Columns(p, located ? &facts.offset : nullptr, nullptr, depth);
    p = WriteDisplayText(p, text);
    // "# slack (the file ends at ...)": why, after what; unless the text says it already, as
    // "read error: REASON" does.
    if (!facts.reason.empty() && !text.ends_with(facts.reason)) {
        p = Literal(p, " (");
        p = WriteDisplayText(p, facts.reason);
        *p++ = ')';
    }
    *p++ = '\n';
    m_out.Commit(p);
}

CJsonPrinter::CJsonPrinter(COutputBuffer& out, std::string_view file, Form form) : m_out(out), m_form(form)
{
    // An object left open: each line, or the file's object, goes on from it.
    CJsonWriter json(m_head, CJsonWriter::SPACED);
    json.BeginObject();
    json.Field("format_version", DUMP_FORMAT_VERSION);
    json.FieldUtf8("file", file);
    if (m_form == OBJECT_PER_FILE)
        m_out.Append(m_head + ", \"items\": [");
}

char* CJsonPrinter::Open(char* p, int depth)
{
    if (m_form == OBJECT_PER_FILE) {
        p = m_items ? Literal(p, ", {\"depth\": ") : Literal(p, "{\"depth\": ");
    } else {
        p = Copy(p, m_head);
        p = Literal(p, ", \"index\": ");
        p = PutDecimal(p, static_cast<int64_t>(m_items));
        // A line's parent is the innermost open chunk.
        if (!m_open.IsEmpty()) {
            p = Literal(p, ", \"parent\": ");
            p = PutDecimal(p, static_cast<int64_t>(m_open[m_open.GetSize() - 1]));
        }
        p = Literal(p, ", \"depth\": ");
    }
    ++m_items;
    return PutDecimal(p, depth);
}

namespace {

// What opens an item, before its text: the place in JSON Lines, the depth and the kind.
constexpr size_t JSON_OPEN = 96 + 3 * NUMBER_ROOM;

char* EndItem(char* p, CJsonPrinter::Form form)
{
    *p++ = '}';
    if (form == CJsonPrinter::LINE_PER_ITEM)
        *p++ = '\n';
    return p;
}

} // namespace

void CJsonPrinter::AddChunk(int depth, std::string_view label, const ChunkFacts& chunk)
{
    WriteChunk(depth, label, chunk);
    // JSON Lines keeps the index of each open chunk, for the parent of the lines inside it.
    if (m_form == LINE_PER_ITEM && (m_unkept || !m_open.TryAdd(static_cast<uint32_t>(m_items - 1)))) {
        ++m_unkept;
        Refuse(REFUSAL_MEMORY);
    }
    if (m_out.HasFailed())
        Refuse(REFUSAL_OUTPUT);
}

// A leaf is no line's parent: its object, and nothing kept.
void CJsonPrinter::AddPlainLeaf(int depth, std::string_view label, const ChunkFacts& chunk)
{
    WriteChunk(depth, label, chunk);
    ClosePending();
    if (m_out.HasFailed())
        Refuse(REFUSAL_OUTPUT);
}

void CJsonPrinter::WriteChunk(int depth, std::string_view label, const ChunkFacts& chunk)
{
    ClosePending();
    const std::string_view name = NameOf(chunk);
    const bool plain = IsPlainLabel(chunk);
    // Each text is given room of its own, so that a long one needs no more than it takes.
    const size_t after = 128 + 3 * NUMBER_ROOM + name.size();
    char* p = m_out.Reserve(m_head.size() + JSON_OPEN +
                            (plain ? PlainLabelRoom(label, name) : JsonRoom(FirstPiece(label.size()))) + after);
    p = Literal(Open(p, depth), ", \"kind\": \"chunk\", \"text\": ");
    *p++ = '"';
    p = plain ? PlainLabel(p, label, chunk, name) : WritePieces(m_out, p, label, JsonRoom(1), after, WriteJsonAnsiBody);
    *p++ = '"';
    p = Literal(p, ", \"offset\": ");
    p = PutDecimal(p, chunk.offset);
    p = Literal(p, ", \"size\": ");
    p = PutDecimal(p, chunk.size);
    p = Literal(p, ", \"id\": ");
    p = PutDecimal(p, chunk.id);
    p = Literal(p, ", \"id_hex\": \"");
    p = PutHex4(p, chunk.id);
    // The vocabulary's names are plain ASCII.
    p = Literal(p, "\", \"name\": \"");
    p = Copy(p, name);
    *p++ = '"';
    if (chunk.named) {
        m_out.Commit(p);
        p = m_out.Reserve(32 + JsonRoom(FirstPiece(chunk.storedName.size())));
        p = Literal(p, ", \"stored_name\": \"");
        p = WritePieces(m_out, p, chunk.storedName, JsonRoom(1), 8, WriteJsonAnsiBody);
        *p++ = '"';
    }
    // With --values a known payload's values go inside the chunk's object: it stays open until
    // its body has been read.
    m_pending = m_values ? FindPayloadLayout(chunk.id) : nullptr;
    m_out.Commit(m_pending ? p : EndItem(p, m_form));
    // A leaf of no bytes has no body to hand on: its values are those of no bytes, at once.
    if (m_pending && chunk.size == HEADER_SIZE)
        AddEmptyBody();
}

void CJsonPrinter::EndChunk(int)
{
    ClosePending();
    if (m_form != LINE_PER_ITEM)
        return;
    if (m_unkept)
        --m_unkept;
    else
        m_open.RemoveLast();
}

void CJsonPrinter::AddDetail(int depth, std::string_view text, const PayloadFacts& payload)
{
    const std::string_view word = payload.word ? payload.word : "";
    char* const start = m_out.Reserve(m_head.size() + JSON_OPEN + JsonRoom(text.size()) + 64 + NUMBER_ROOM +
                                      JsonRoom(word.size()));
    char* p = Literal(Open(start, depth), ", \"kind\": \"detail\", \"text\": ");
    p = WriteJsonAnsi(p, text);
    if (payload.kind == PayloadFacts::VERSION) {
        p = Literal(p, ", \"version\": ");
        p = PutDecimal(p, payload.version);
    } else if (payload.kind == PayloadFacts::ARRAY) {
        p = Literal(p, ", \"array\": ");
        p = WriteJsonAnsi(p, word);
        p = Literal(p, ", \"count\": ");
        p = PutDecimal(p, payload.count);
    }
    EndLine(start, p);
}

void CJsonPrinter::PrintDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts)
{
    char* const start = m_out.Reserve(m_head.size() + JSON_OPEN + JsonRoom(text.size()) + 32 + NUMBER_ROOM +
                                      JsonRoom(facts.reason.size()));
    char* p = Literal(Open(start, depth), ", \"kind\": \"diagnostic\", \"text\": ");
    p = WriteJsonAnsi(p, text);
    if (facts.offset != DiagnosticFacts::NO_OFFSET) {
        p = Literal(p, ", \"offset\": ");
        p = PutDecimal(p, facts.offset);
    }
    p = Literal(p, ", \"reason\": ");
    p = WriteJsonAnsi(p, facts.reason);
    EndLine(start, p);
}

// An item written from start to p: out at once, or after the open chunk's values when a chunk
// waits for its body (its detail line, an array that does not fit).
void CJsonPrinter::EndLine(char* start, char* p)
{
    p = EndItem(p, m_form);
    if (m_pending)
        m_deferred.append(start, p);
    else
        m_out.Commit(p);
}

void CJsonPrinter::AddBody(int, const ChunkFacts& chunk, CBodyReader& body)
{
    if (!m_pending || chunk.id != m_pending->id)
        return;
    CJsonValuePrinter values(m_out);
    CPayloadDecoder::Decode(*m_pending, body, values);
    ClosePending();
}

// Out of AddChunk's way, which every chunk passes through.
__attribute__((noinline)) void CJsonPrinter::AddEmptyBody()
{
    CJsonValuePrinter values(m_out);
    CPayloadDecoder::DecodeEmpty(*m_pending, values);
    FinishPending();
}

// Ends the chunk whose values were to come, with the lines that waited for it.
void CJsonPrinter::FinishPending()
{
    m_pending = nullptr;
    char* p = m_out.Reserve(2 + m_deferred.size());
    p = EndItem(p, m_form);
    m_out.Commit(Copy(p, m_deferred));
    m_deferred.clear();
    if (m_out.HasFailed())
        Refuse(REFUSAL_OUTPUT);
}

void CJsonPrinter::End(LONGLONG size)
{
    ClosePending();
    if (m_ended)
        return;
    m_ended = true;
    char* p = m_out.Reserve(m_head.size() + 64 + 2 * NUMBER_ROOM);
    if (m_form == OBJECT_PER_FILE) {
        *p++ = ']';
    } else {
        p = Copy(p, m_head);
        p = Literal(p, ", \"kind\": \"end\", \"item_count\": ");
        p = PutDecimal(p, static_cast<int64_t>(m_items));
    }
    if (size >= 0) {
        p = Literal(p, ", \"file_size\": ");
        p = PutDecimal(p, size);
        if (m_modified >= 0) {
            p = Literal(p, ", \"mtime_ns\": ");
            p = PutDecimal(p, m_modified);
        }
    }
    p = Literal(p, "}\n");
    m_out.Commit(p);
}
