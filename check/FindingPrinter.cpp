#include "check/FindingPrinter.h"

#include "text/Escape.h"
#include "reader/ChunkVocabulary.h"

void CFindingPrinter::BeginFile(const std::string& file)
{
    m_file = PrintableName(file);
    m_jsonFile.clear();
    AppendJsonUtf8(m_jsonFile, file);
    m_errors = 0;
    m_warnings = 0;
}

void CFindingPrinter::AddFinding(const Finding& finding)
{
    const CheckInfo& check = *finding.check;
    if (m_ignored.test(check.check))
        return;
    ++(check.severity == SEVERITY_ERROR ? m_errors : m_warnings);
    std::string line;
    if (!m_json) {
        line = m_file;
        if (finding.offset != Finding::NO_OFFSET) {
            line += ':';
            AppendOffset(line, static_cast<uint64_t>(finding.offset));
        }
        line += ": ";
        line += SeverityName(check.severity);
        line += ": ";
        AppendPrintableName(line, finding.message);
        line += " [";
        line += check.id;
        line += "]";
    } else {
        char number[96];
        std::snprintf(number, sizeof number, "{\"format_version\":%d,\"kind\":\"finding\",\"file\":", FORMAT_VERSION);
        line = number;
        line += m_jsonFile;
        if (finding.offset != Finding::NO_OFFSET) {
            std::snprintf(number, sizeof number, ",\"offset\":%lld", static_cast<long long>(finding.offset));
            line += number;
        }
        line += ",\"check\":\"";
        line += check.id;
        line += "\",\"severity\":\"";
        line += SeverityName(check.severity);
        line += "\"";
        if (finding.chunkOffset != Finding::NO_OFFSET) {
            std::snprintf(number, sizeof number, ",\"chunk_offset\":%lld,\"chunk_id\":%u,\"chunk_id_hex\":\"%04x\"",
                          static_cast<long long>(finding.chunkOffset), finding.chunkId, finding.chunkId);
            line += number;
            line += ",\"chunk_name\":\"";
            line += GetReportName(finding.chunkId);
            line += "\"";
        }
        if (finding.subject != Finding::NONE) {
            line += finding.subject == Finding::OBJECT ? ",\"object\":" : ",\"material\":";
            std::string name(JsonRoom(finding.name.size()), '\0');
            name.resize(static_cast<size_t>(WriteJsonAnsi(name.data(), finding.name) - name.data()));
            line += name;
        }
        line += ",\"message\":";
        AppendJsonUtf8(line, finding.message);
        line += "}";
    }
    m_out.Append(line);
    m_out.EndLine();
}

void CFindingPrinter::EndFile(LONGLONG size, long long modified)
{
    if (m_json) {
        char text[160];
        std::snprintf(text, sizeof text, "{\"format_version\":%d,\"kind\":\"summary\",\"file\":", FORMAT_VERSION);
        std::string line = text;
        line += m_jsonFile;
        if (size >= 0)
            std::snprintf(text, sizeof text, ",\"file_size\":%lld,\"errors\":%u,\"warnings\":%u}",
                          static_cast<long long>(size), m_errors, m_warnings);
        else
            std::snprintf(text, sizeof text, ",\"readable\":false,\"errors\":%u,\"warnings\":%u}", m_errors, m_warnings);
        line += text;
        if (modified >= 0) {
            line.pop_back();
            std::snprintf(text, sizeof text, ",\"mtime_ns\":%lld}", modified);
            line += text;
        }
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
