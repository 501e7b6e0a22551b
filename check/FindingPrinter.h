// Findings as kivrel-check prints them: in text a line per finding in the form compilers use,
// FILE:#OFFSET: error: message [check-id], and a summary line per file on standard error; in
// JSON Lines an object per finding and a summary object per file. Checks the user ignores are
// dropped here, uncounted.
#pragma once

#include "check/Finding.h"
#include "text/OutputBuffer.h"

#include <bitset>
#include <cstdio>
#include <string>

class CJsonWriter;

class CFindingPrinter : public CFindingSink {
public:
    CFindingPrinter(COutputBuffer& out, bool json, std::bitset<CHECK_COUNT> ignored, FILE* summary = stderr)
        : m_out(out), m_json(json), m_ignored(ignored), m_summary(summary)
    {
    }

    void BeginFile(const std::string& file);
    void AddFinding(const Finding& finding) override;
    // The file's summary; size is -1 for a file that could not be read. The modification time
    // (nanoseconds, -1 for none) goes into JSON, for a later run's --resume.
    void EndFile(LONGLONG size, long long modified = -1);

    unsigned Errors() const { return m_errors; }
    unsigned Warnings() const { return m_warnings; }

private:
    void Head(CJsonWriter& json, const char* kind) const;

    COutputBuffer& m_out;
    bool m_json;
    std::bitset<CHECK_COUNT> m_ignored;
    FILE* m_summary;
    std::string m_file;       // as shown in text
    std::string m_givenFile;  // as given, for JSON
    unsigned m_errors = 0;
    unsigned m_warnings = 0;
};
