#include "dump/Printers.h"

#include "dump/Escape.h"
#include "platform/core/AnsiText.h"

namespace {

HTREEITEM HandleOf(int depth)
{
    return CItemTree::Handle(static_cast<UINT>(depth + 1));
}

} // namespace

int CDumpSink::DepthUnder(HTREEITEM parent)
{
    return parent == TVI_ROOT || !parent ? 0 : static_cast<int>(CItemTree::Index(parent));
}

HTREEITEM CDumpSink::AddChunk(std::string_view label, HTREEITEM parent, const ChunkFacts& chunk)
{
    const int depth = DepthUnder(parent);
    Print(KIND_CHUNK, depth, label, &chunk, nullptr);
    return HandleOf(depth);
}

bool CDumpSink::AddDetail(std::string_view text, HTREEITEM parent)
{
    Print(KIND_DETAIL, DepthUnder(parent), text, nullptr, nullptr);
    return true;
}

bool CDumpSink::AddDiagnostic(std::string_view text, HTREEITEM parent, const DiagnosticFacts& facts)
{
    m_damaged = true;
    if (facts.offset == DiagnosticFacts::NO_OFFSET)
        m_openError = facts.reason;
    Print(KIND_DIAGNOSTIC, DepthUnder(parent), text, nullptr, &facts);
    return true;
}

void CDumpSink::AddOutOfMemory(std::string_view text, HTREEITEM parent)
{
    m_damaged = true;
    const DiagnosticFacts facts{DiagnosticFacts::NO_OFFSET, "the walk ran out of memory"};
    Print(KIND_DIAGNOSTIC, DepthUnder(parent), text, nullptr, &facts);
}

void CTextPrinter::Print(Kind, int depth, std::string_view text, const ChunkFacts* chunk,
                         const DiagnosticFacts* facts)
{
    std::string& line = m_out.Line();
    line += m_prefix;
    // "%10s %11d" of the offset as "#%X" and of the size; blank where a line has neither.
    const bool hasOffset = chunk || (facts && facts->offset != DiagnosticFacts::NO_OFFSET);
    if (hasOffset) {
        m_column.clear();
        AppendOffset(m_column, static_cast<uint64_t>(chunk ? chunk->offset : facts->offset));
        AppendRight(line, m_column, 10);
    } else {
        line.append(10, ' ');
    }
    line.push_back(' ');
    if (chunk) {
        m_column.clear();
        AppendDecimal(m_column, chunk->size);
        AppendRight(line, m_column, 11);
    } else {
        line.append(11, ' ');
    }
    line.append(2 + 2 * static_cast<size_t>(depth < MAX_INDENT ? depth : MAX_INDENT), ' ');
    if (depth > MAX_INDENT) {
        line += "(depth ";
        AppendDecimal(line, depth);
        line += ") ";
    }
    AppendDisplayText(line, text);
    m_out.EndLine();
}

CJsonPrinter::CJsonPrinter(COutputBuffer& out, std::string_view file) : m_out(out)
{
    std::string& line = m_out.Line();
    line += "{\"file\": ";
    AppendJsonUtf8(line, file);
    line += ", \"items\": [";
}

void CJsonPrinter::End()
{
    m_out.Append("]}");
    m_out.EndLine();
}

void CJsonPrinter::Print(Kind kind, int depth, std::string_view text, const ChunkFacts* chunk,
                         const DiagnosticFacts* facts)
{
    static constexpr const char* kinds[] = {"chunk", "detail", "diagnostic"};
    std::string& line = m_out.Line();
    line += m_first ? "{\"depth\": " : ", {\"depth\": ";
    m_first = false;
    AppendDecimal(line, depth);
    line += ", \"kind\": \"";
    line += kinds[kind];
    line += "\", \"text\": ";
    AppendJsonAnsi(line, text);
    if (chunk) {
        line += ", \"offset\": ";
        AppendDecimal(line, chunk->offset);
        line += ", \"size\": ";
        AppendDecimal(line, chunk->size);
        line += ", \"id\": ";
        AppendDecimal(line, chunk->id);
        line += ", \"name\": ";
        AppendJsonAnsi(line, chunk->name);
        if (chunk->named) {
            line += ", \"stored_name\": ";
            AppendJsonAnsi(line, chunk->storedName);
        }
    }
    if (facts) {
        if (facts->offset != DiagnosticFacts::NO_OFFSET) {
            line += ", \"offset\": ";
            AppendDecimal(line, facts->offset);
        }
        line += ", \"reason\": ";
        AppendJsonAnsi(line, facts->reason);
    }
    line += '}';
    m_out.Commit();
}
