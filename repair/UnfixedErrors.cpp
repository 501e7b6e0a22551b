/*
 * Runs the checks over a file and passes their findings to a collector, which reports each error
 * as a warning and keeps the total and the check ids for the closing text.
 */
#include "repair/UnfixedErrors.h"

#include "check/CheckSink.h"
#include "platform/core/FileStream.h"
#include "reader/ChunkReader.h"
#include "repair/RepairSink.h"

#include <vector>

namespace {

class CErrors final : public CFindingSink {
public:
    explicit CErrors(CRepairReport& report) : m_report(report) {}
    void AddFinding(const Finding& finding) override
    {
        // Findings of any other severity are dropped here, neither reported nor counted.
        if (finding.check->severity != SEVERITY_ERROR)
            return;
        RepairNote note;
        note.kind = RepairNote::WARNING;
        note.offset = finding.offset;
        note.check = finding.check->id;
        note.reason = finding.message + " (an error the repair has no fix for)";
        note.utf8 = true;
        m_report.Add(note);
        ++m_count;
        bool named = false;
        // Compares addresses, not text: three errors sharing one id pointer add 3 to the count but
        // list the id once.
        for (const char* id : m_ids)
            named |= id == finding.check->id;
        if (!named)
            m_ids.push_back(finding.check->id);
    }
    int m_count = 0;
    std::vector<const char*> m_ids;

private:
    CRepairReport& m_report;
};

} // namespace

int ReportUnfixedErrors(int fd, LONGLONG base, const std::string& folder, CRepairReport& report, std::string& checks)
{
    CFileStream input;
    if (fd < 0 || !OpenInputAt(input, fd, base))
        return -1;
    CErrors errors(report);
    CCheckSink rules(errors, folder);
    CChunkReader().Load(input, rules);
    // Cleared only once the input has opened, so a return of -1 leaves the caller's string as it
    // was.
    checks.clear();
    for (const char* id : errors.m_ids)
        checks += (checks.empty() ? "" : ", ") + std::string(id);
    return errors.m_count;
}

std::string UnfixedErrorsText(int count, const std::string& checks)
{
    return std::to_string(count) + (count == 1 ? " error" : " errors") + " the repair has no fix for (" + checks + ")";
}
