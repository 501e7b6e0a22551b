// The summary of a run over more than one file: how many files, how many of each outcome (the
// command names its outcomes), and how many findings of each id. In text one line on standard
// error; in JSON one last line of kind "run_summary".
#pragma once

#include <map>
#include <string>

class CRunSummary {
public:
    void AddFile(const std::string& outcome) { ++m_files, ++m_outcomes[outcome]; }
    void AddResumed() { ++m_resumed; }
    void AddCount(const std::string& id, unsigned long long count) { m_counts[id] += count; }
    // The counts a job hands back, as Counts() writes them.
    void AddCounts(const std::string& counts);
    // Counts as a job hands them back: "id count" lines.
    static std::string Counts(const std::map<std::string, unsigned long long>& counts);

    // "kivrel-check: 12 files: 9 clean, 3 errors; findings: face-vertex 3, map-missing 2"
    std::string Text(const std::string& program, const std::string& countsName) const;
    // {"format_version":1,"kind":"run_summary","files":12,"outcomes":{...},"<countsName>":{...}};
    // no counts where countsName is empty.
    std::string Json(int formatVersion, const std::string& countsName) const;

private:
    unsigned long long m_files = 0;
    unsigned long long m_resumed = 0;
    std::map<std::string, unsigned long long> m_outcomes;
    std::map<std::string, unsigned long long> m_counts;
};
