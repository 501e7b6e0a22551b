#include "batch/RunSummary.h"

#include "text/Escape.h"

#include <cstdlib>

void CRunSummary::AddCounts(const std::string& counts)
{
    for (size_t start = 0; start < counts.size();) {
        size_t end = counts.find('\n', start);
        if (end == std::string::npos)
            end = counts.size();
        const std::string line = counts.substr(start, end - start);
        const size_t space = line.rfind(' ');
        if (space != std::string::npos)
            AddCount(line.substr(0, space), std::strtoull(line.c_str() + space + 1, nullptr, 10));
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
    std::string json = "{\"format_version\":" + std::to_string(formatVersion) +
                       ",\"kind\":\"run_summary\",\"files\":" + std::to_string(m_files) +
                       ",\"resumed\":" + std::to_string(m_resumed) + ",\"outcomes\":{";
    const char* separator = "";
    for (const auto& [outcome, count] : m_outcomes) {
        json += separator;
        AppendJsonUtf8(json, outcome);
        json += ":" + std::to_string(count);
        separator = ",";
    }
    json += "}";
    if (countsName.empty())
        return json + "}";
    json += ",";
    AppendJsonUtf8(json, countsName);
    json += ":{";
    separator = "";
    for (const auto& [id, count] : m_counts) {
        json += separator;
        AppendJsonUtf8(json, id);
        json += ":" + std::to_string(count);
        separator = ",";
    }
    return json + "}}";
}
