#include "check/FindingPrinter.h"

#include "reader/ChunkVocabulary.h"
#include "text/Escape.h"
#include "text/JsonWriter.h"
#include "text/NameCut.h"
#include "text/SchemaVersions.h"

// What opens every line: the version, the kind and the file.
void CFindingPrinter::Head(CJsonWriter& json, const char* kind) const
{
    json.Field("format_version", CHECK_FORMAT_VERSION);
    json.FieldString("kind", kind);
    json.FieldUtf8("file", m_givenFile);
}

void CFindingPrinter::BeginFile(const std::string& file)
{
    m_file = PrintableName(file);
    m_givenFile = file;
    m_errors = 0;
    m_warnings = 0;
}

void CFindingPrinter::AddFinding(const Finding& finding)
{
    const CheckInfo& check = *finding.check;
    if (m_ignored.test(check.check))
        return;
    ++(finding.severity == SEVERITY_ERROR ? m_errors : m_warnings);
    std::string line;
    if (!m_json) {
        line = m_file;
        if (finding.offset != Finding::NO_OFFSET) {
            line += ':';
            AppendOffset(line, static_cast<uint64_t>(finding.offset));
        }
        line += ": ";
        line += SeverityName(finding.severity);
        line += ": ";
        AppendPrintableName(line, finding.message);
        line += " [";
        line += check.id;
        line += "]";
    } else {
        CJsonWriter json(line, CJsonWriter::COMPACT);
        json.BeginObject();
        Head(json, "finding");
        if (finding.offset != Finding::NO_OFFSET)
            json.Field("offset", finding.offset);
        json.FieldString("check", check.id);
        json.FieldString("severity", SeverityName(finding.severity));
        if (finding.chunkOffset != Finding::NO_OFFSET) {
            json.Field("chunk_offset", finding.chunkOffset);
            json.Field("chunk_id", finding.chunkId);
            json.Key("chunk_id_hex");
            json.HexWord(finding.chunkId);
            json.FieldString("chunk_name", GetReportName(finding.chunkId));
        }
        // Cut as the message cuts it, and as the other commands cut a name they give.
        if (finding.subject != Finding::NONE)
            json.FieldString(finding.subject == Finding::OBJECT ? "object" : "material", CutName(finding.name));
        json.FieldUtf8("message", finding.message);
        json.EndObject();
    }
    m_out.Append(line);
    m_out.EndLine();
}

void CFindingPrinter::EndFile(LONGLONG size, long long modified)
{
    if (m_json) {
        std::string line;
        CJsonWriter json(line, CJsonWriter::COMPACT);
        json.BeginObject();
        Head(json, "summary");
        if (size >= 0)
            json.Field("file_size", size);
        else
            json.Key("readable"), json.Bool(false);
        json.Field("errors", m_errors);
        json.Field("warnings", m_warnings);
        if (modified >= 0)
            json.Field("mtime_ns", modified);
        json.EndObject();
        m_out.Append(line);
        m_out.EndLine();
        return;
    }
    if (size < 0)
        return;
    m_out.Flush();
    std::fprintf(m_summary, "%s: %u %s, %u %s\n", m_file.c_str(), m_errors, m_errors == 1 ? "error" : "errors",
                 m_warnings, m_warnings == 1 ? "warning" : "warnings");
}
