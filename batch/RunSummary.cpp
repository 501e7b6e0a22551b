/*
 * Adds up a run's files, outcomes and findings and writes the totals as a line of text or a JSON
 * object. A job's counts travel as text: Counts writes a map as lines and AddCounts adds such
 * lines to the totals, so the two must keep one format. The totals sit in ordered maps, so both
 * outputs list names in key order, whatever order they were added in.
 */
#include "batch/RunSummary.h"

#include "text/JsonWriter.h"

#include <cstdlib>

void CRunSummary::AddCounts(const std::string& counts)
{
    for (size_t start = 0; start < counts.size();) {
        size_t end = counts.find('\n', start);
        if (end == std::string::npos)
            end = counts.size();
        const std::string line = counts.substr(start, end - start);
        // Split at the last space, so an id may hold spaces itself: "a b 3" adds 3 to "a b". A
        // line without a space is skipped.
        const size_t space = line.rfind(' ');
        if (space != std::string::npos)
            AddCount(line.substr(0, space), std::strtoull(line.c_str() + space + 1, nullptr, 10));
        // After a last line with no newline this is size + 1, which still ends the loop.
        start = end + 1;
    }
}

std::string CRunSummary::Counts(const std::map<std::string, unsigned long long>& counts)
{
    std::string text;
    for (const auto& [id, count] : counts)
        text += id + " " + std::to_string(count) + "\n";
    return text;
}

std::string CRunSummary::Text(const std::string& program, const std::string& countsName) const
{
    std::string text = program + ": " + std::to_string(m_files) + (m_files == 1 ? " file" : " files");
    const char* separator = ": ";
    for (const auto& [outcome, count] : m_outcomes) {
        text += separator + std::to_string(count) + " " + outcome;
        separator = ", ";
    }
    // Resumed files are not among m_files. The separator is still ": " when no outcome came
    // before: "0 files: 4 done before (--resume)".
    if (m_resumed)
        text += std::string(separator) + std::to_string(m_resumed) + " done before (--resume)";
    if (!countsName.empty() && !m_counts.empty()) {
        text += "; " + countsName + ":";
        separator = " ";
        for (const auto& [id, count] : m_counts) {
            text += separator + id + " " + std::to_string(count);
            separator = ", ";
        }
    }
    return text;
}

std::string CRunSummary::Json(int formatVersion, const std::string& countsName) const
{
    std::string out;
    CJsonWriter json(out, CJsonWriter::COMPACT);
    json.BeginObject();
    json.Field("format_version", formatVersion);
    json.FieldString("kind", "run_summary");
    json.Field("files", static_cast<int64_t>(m_files));
    json.Field("resumed", static_cast<int64_t>(m_resumed));
    const auto counts = [&](const std::string& key, const auto& map) {
        json.Key(key);
        json.BeginObject();
        for (const auto& [name, count] : map)
            json.Field(name, static_cast<int64_t>(count));
        json.EndObject();
    };
    counts("outcomes", m_outcomes);
    // A run that counts nothing but its files' outcomes names no counts.
    if (!countsName.empty())
        counts(countsName, m_counts);
    json.EndObject();
    return out;
}
