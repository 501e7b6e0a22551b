// Findings as kivrel-check prints them: in text a line per finding in the form compilers use,
// FILE:#OFFSET: error: message [check-id], and a summary line per file on standard error; in
// JSON Lines an object per finding and a summary object per file. The run's policy decides which
// rules are reported, at which severity, and how many findings of a file are shown: the rules it
// drops are dropped here, uncounted; the findings past its cap are counted and not shown, and
// the file's report says it was cut.
#pragma once

#include "check/CheckPolicy.h"
#include "check/Finding.h"
#include "text/OutputBuffer.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

class CJsonWriter;
struct Scene;

class CFindingPrinter : public CFindingSink {
public:
    CFindingPrinter(COutputBuffer& out, bool json, const CCheckPolicy& policy, FILE* summary = stderr)
        : m_out(out), m_json(json), m_policy(policy), m_summary(summary)
    {
    }

    void BeginFile(const std::string& file);
    void AddFinding(const Finding& finding) override;
    // The file's summary; size is -1 for a file that could not be read. The modification time
    // (nanoseconds, -1 for none) goes into JSON, for a later run's --resume, and so does what
    // the file holds, where the check built its scene.
    void EndFile(LONGLONG size, long long modified = -1, const Scene* scene = nullptr);

    // The file's findings of a severity, those not shown included.
    uint64_t Count(Severity severity) const { return m_counts[severity]; }
    uint64_t Errors() const { return m_counts[SEVERITY_ERROR]; }
    uint64_t Warnings() const { return m_counts[SEVERITY_WARNING]; }
    // Whether the file fails the run: an error, or with --strict a warning.
    bool Fails() const { return Errors() > 0 || (m_policy.Strict() && Warnings() > 0); }

private:
    void Head(CJsonWriter& json, const char* kind) const;

    COutputBuffer& m_out;
    bool m_json;
    const CCheckPolicy& m_policy;
    FILE* m_summary;
    std::string m_file;       // as shown in text
    std::string m_givenFile;  // as given, for JSON
    std::array<uint64_t, SEVERITY_COUNT> m_counts{};
    uint64_t m_shown = 0;
};
