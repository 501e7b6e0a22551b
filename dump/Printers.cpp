#include "dump/Printers.h"

#include "dump/Escape.h"

#include <cstring>

void CDumpSink::AddChunk(int depth, std::string_view label, const ChunkFacts& chunk)
{
    Print(KIND_CHUNK, depth, label, &chunk, nullptr);
}

void CDumpSink::AddDetail(int depth, std::string_view text, const PayloadFacts&)
{
    Print(KIND_DETAIL, depth, text, nullptr, nullptr);
}

void CDumpSink::AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts)
{
    m_damaged = true;
    if (facts.cause == CAUSE_OPEN)
        m_openError = facts.reason;
    Print(KIND_DIAGNOSTIC, depth, text, nullptr, &facts);
}

namespace {

template <size_t N>
char* Literal(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

} // namespace

void CTextPrinter::Print(Kind, int depth, std::string_view text, const ChunkFacts* chunk,
                         const DiagnosticFacts* facts)
{
    // The columns, the indentation and "(depth N) ", then the text.
    constexpr size_t fixed = 10 + 1 + 11 + 2 + 2 * MAX_INDENT + 8 + NUMBER_ROOM + 2;
    char* p = m_out.Reserve(m_prefix.size() + fixed + DisplayRoom(text.size()) + 1);
    std::memcpy(p, m_prefix.data(), m_prefix.size());
    p += m_prefix.size();
    // "%10s %11d" of the offset as "#%X" and of the size; blank where a line has neither.
    const bool hasOffset = chunk || (facts && facts->offset != DiagnosticFacts::NO_OFFSET);
    if (hasOffset) {
        p = WriteRightOffset(p, static_cast<uint64_t>(chunk ? chunk->offset : facts->offset), 10);
    } else {
        std::memset(p, ' ', 10);
        p += 10;
    }
    *p++ = ' ';
    if (chunk) {
        p = WriteRightDecimal(p, chunk->size, 11);
    } else {
        std::memset(p, ' ', 11);
        p += 11;
    }
    const size_t indent = 2 + 2 * static_cast<size_t>(depth < MAX_INDENT ? depth : MAX_INDENT);
    std::memset(p, ' ', indent);
    p += indent;
    if (depth > MAX_INDENT) {
        p = Literal(p, "(depth ");
        p = PutDecimal(p, depth);
        p = Literal(p, ") ");
    }
    p = WriteDisplayText(p, text);
    *p++ = '\n';
    m_out.Commit(p);
}

CJsonPrinter::CJsonPrinter(COutputBuffer& out, std::string_view file) : m_out(out)
{
    std::string line = "{\"file\": ";
    AppendJsonUtf8(line, file);
    line += ", \"items\": [";
    m_out.Append(line);
}

void CJsonPrinter::End()
{
    m_out.Append("]}");
    m_out.EndLine();
}

void CJsonPrinter::Print(Kind kind, int depth, std::string_view text, const ChunkFacts* chunk,
                         const DiagnosticFacts* facts)
{
    // Each text is given room of its own, so that a long one needs no more than it takes.
    constexpr size_t fixed = 128 + 4 * NUMBER_ROOM;
    char* p = m_out.Reserve(fixed + JsonRoom(text.size()));
    p = m_first ? Literal(p, "{\"depth\": ") : Literal(p, ", {\"depth\": ");
    m_first = false;
    p = PutDecimal(p, depth);
    switch (kind) {
    case KIND_CHUNK: p = Literal(p, ", \"kind\": \"chunk\", \"text\": "); break;
    case KIND_DETAIL: p = Literal(p, ", \"kind\": \"detail\", \"text\": "); break;
    case KIND_DIAGNOSTIC: p = Literal(p, ", \"kind\": \"diagnostic\", \"text\": "); break;
    }
    p = WriteJsonAnsi(p, text);
    if (chunk) {
        p = Literal(p, ", \"offset\": ");
        p = PutDecimal(p, chunk->offset);
        p = Literal(p, ", \"size\": ");
        p = PutDecimal(p, chunk->size);
        p = Literal(p, ", \"id\": ");
        p = PutDecimal(p, chunk->id);
        m_out.Commit(p);
        const std::string_view name = chunk->name;
        p = m_out.Reserve(16 + JsonRoom(name.size()) + 20 + JsonRoom(chunk->storedName.size()));
        p = Literal(p, ", \"name\": ");
        p = WriteJsonAnsi(p, name);
        if (chunk->named) {
            p = Literal(p, ", \"stored_name\": ");
            p = WriteJsonAnsi(p, chunk->storedName);
        }
    }
    if (facts) {
        m_out.Commit(p);
        p = m_out.Reserve(16 + NUMBER_ROOM + 16 + JsonRoom(facts->reason.size()));
        if (facts->offset != DiagnosticFacts::NO_OFFSET) {
            p = Literal(p, ", \"offset\": ");
            p = PutDecimal(p, facts->offset);
        }
        p = Literal(p, ", \"reason\": ");
        p = WriteJsonAnsi(p, facts->reason);
    }
    *p++ = '}';
    m_out.Commit(p);
}
