/*
 * Turns the findings of one file at a time into output lines, as text or JSON Lines. BeginFile
 * clears the counts, AddFinding puts each finding through the policy, counts it and writes it
 * while the cap allows, and EndFile builds the totals from those counts, so the calls must come in
 * that order for each file. The counts stay readable until the next BeginFile, which is what Fails
 * relies on.
 */
#include "check/FindingPrinter.h"

#include "check/SceneInfo.h"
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
    m_counts.fill(0);
    m_shown = 0;
}

void CFindingPrinter::AddFinding(const Finding& finding)
{
    // Dereferenced without a test: whoever makes a finding must set its check, which is null by
    // default.
    const CheckInfo& check = *finding.check;
    if (!m_policy.Reports(check.check))
        return;
    // The policy may regrade a finding, so the counts, and through them Fails, go by this severity
    // and not by the finding's own.
    const Severity severity = m_policy.Grade(check.check, finding.severity);
    // Counted before the cap is tested: with a cap of 2 and 5 findings reported, the counts add up
    // to 5, m_shown stops at 2 and EndFile gives 3 as not shown.
    ++m_counts[severity];
    if (m_shown >= m_policy.MaxFindings())
        return;
    ++m_shown;
    std::string line;
    if (!m_json) {
        line = m_file;
        if (finding.offset != Finding::NO_OFFSET) {
            line += ':';
            AppendOffset(line, static_cast<uint64_t>(finding.offset));
        }
        line += ": ";
        line += SeverityName(severity);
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
        json.FieldString("severity", SeverityName(severity));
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

void CFindingPrinter::EndFile(LONGLONG size, long long modified, const Scene* scene)
{
    uint64_t all = 0;
    for (uint64_t count : m_counts)
        all += count;
    // Cannot wrap below zero, as AddFinding counts a finding before it shows it.
    const uint64_t notShown = all - m_shown;
    if (m_json) {
        std::string line;
        CJsonWriter json(line, CJsonWriter::COMPACT);
        json.BeginObject();
        Head(json, "summary");
        // A negative size means the file could not be read; the object then says so in place of a
        // size.
        if (size >= 0)
            json.Field("file_size", size);
        else
            json.Key("readable"), json.Bool(false);
        json.Field("errors", Errors());
        json.Field("warnings", Warnings());
        json.Field("infos", Count(SEVERITY_INFO));
        json.Field("hints", Count(SEVERITY_HINT));
        json.Key("truncated"), json.Bool(notShown > 0);
        if (notShown > 0)
            json.Field("not_shown", notShown);
        if (modified >= 0)
            json.Field("mtime_ns", modified);
        if (scene && size >= 0)
            WriteSceneInfo(json, *scene);
        json.EndObject();
        m_out.Append(line);
        m_out.EndLine();
        return;
    }
    // The findings' own stream says where it was cut, after the last one shown.
    if (notShown > 0) {
        // Room for both numbers at 20 digits, the longest a 64-bit count gets: 84 characters and
        // the closing 0.
        char text[96];
        std::snprintf(text, sizeof text, ": %llu more %s not shown (--max-findings %llu)",
                      static_cast<unsigned long long>(notShown), notShown == 1 ? "finding" : "findings",
                      static_cast<unsigned long long>(m_policy.MaxFindings()));
        m_out.Append(m_file);
        m_out.Append(text);
        m_out.EndLine();
    }
    // An unreadable file gets no line of counts in text, where "0 errors" would read as a pass.
    if (size < 0)
        return;
    // The summary goes to another stream; without the flush it could appear ahead of the findings
    // it sums up.
    m_out.Flush();
    std::string counts;
    const auto add = [&](uint64_t count, const char* one, const char* many) {
        char text[48];
        std::snprintf(text, sizeof text, "%s%llu %s", counts.empty() ? "" : ", ", static_cast<unsigned long long>(count),
                      count == 1 ? one : many);
        counts += text;
    };
    add(Errors(), "error", "errors");
    add(Warnings(), "warning", "warnings");
    // Infos and hints only where there are some: most runs have none, and their line stays as it was.
    if (Count(SEVERITY_INFO) > 0 || Count(SEVERITY_HINT) > 0) {
        // Both are given as soon as either is above zero, as in "0 errors, 1 warning, 2 infos, 0
        // hints".
        add(Count(SEVERITY_INFO), "info", "infos");
        add(Count(SEVERITY_HINT), "hint", "hints");
    }
    std::fprintf(m_summary, "%s: %s\n", m_file.c_str(), counts.c_str());
}
