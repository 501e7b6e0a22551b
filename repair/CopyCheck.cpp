/*
 * Runs the rule checks on either side of a repair, each time with a finding sink of its own. Over
 * the input, one sink keeps the fixable findings that name a chunk; over the written copy, the
 * other turns each finding into a warning note and counts it. A chunk reader drives the check sink
 * in both walks.
 */
#include "repair/CopyCheck.h"

#include "check/CheckSink.h"
#include "platform/core/FileStream.h"
#include "reader/ChunkReader.h"

#include <algorithm>

#include <unistd.h>

namespace {

class CWarnings final : public CFindingSink {
public:
    explicit CWarnings(CRepairReport& report) : m_report(report) {}
    void AddFinding(const Finding& finding) override
    {
        RepairNote note;
        note.kind = RepairNote::WARNING;
        note.copyOffset = finding.offset == Finding::NO_OFFSET ? 0 : finding.offset;
        note.check = finding.check->id;
        note.reason = finding.message;
        note.utf8 = true;
        m_report.Add(note);
        ++m_count;
    }
    int m_count = 0;

private:
    CRepairReport& m_report;
};

class CFixes final : public CFindingSink {
public:
    void AddFinding(const Finding& finding) override
    {
        // Without a chunk offset a finding has no place in the order FindFixes sorts by.
        if (finding.fixed && finding.chunkOffset != Finding::NO_OFFSET)
            m_fixes.push_back(finding);
    }
    std::vector<Finding> m_fixes;
};

} // namespace

std::vector<Finding> FindFixes(CFileStream& stream)
{
    CFixes fixes;
    CCheckSink checks(fixes, std::string());
    checks.FindFixesOnly();
    CChunkReader().Load(stream, checks);
    // Stable, so that findings on one chunk keep the order they came in.
    std::stable_sort(fixes.m_fixes.begin(), fixes.m_fixes.end(),
                     [](const Finding& a, const Finding& b) { return a.chunkOffset < b.chunkOffset; });
    // A member is not moved implicitly on return; this saves copying the vector.
    return std::move(fixes.m_fixes);
}

int ReportCopyFindings(int fd, const std::string& folder, CRepairReport& report)
{
    CFileStream copy;
    // The copy is written with pwrite: its offset is its start, and is kept there.
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0 || !copy.OpenDescriptor(fd))
        return -1;
    CWarnings warnings(report);
    CCheckSink checks(warnings, folder);
    CChunkReader().Load(copy, checks);
    return warnings.m_count;
}

std::string FolderOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    // "maps/a.3ds" gives "maps"; "/a.3ds" gives "/", where the cut would leave nothing.
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : file.substr(0, slash);
}
