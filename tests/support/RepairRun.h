// Runs the repair on bytes, in the process: the copy it writes and the report lines it gives.
#pragma once

#include "repair/RepairSink.h"

#include <functional>
#include <string>
#include <string_view>

namespace fixture {

struct RepairRun {
    CRepairSink::Outcome outcome;
    std::string report;  // the report's lines as the command prints them, each ending with \n
    // Those of them that are changes, not warnings (a name may say "warning: "), as the command
    // prints them: a name's control bytes escaped, one line each.
    std::string changes;
    std::string copy;    // the copy's bytes
    std::string failure;
    RepairHoldings inputHolds;  // what the input holds, as the sink counted it
    RepairHoldings copyHolds;   // and its copy
};

RepairRun Repair(std::string_view bytes);

// Repairs bytes as kivrel-repair does, the lengths weighed pass after pass, its lines given to
// report; done sees the sink as the last pass left it. Returns the copy's bytes.
std::string RepairInto(std::string_view bytes, CRepairReport& report, const std::function<void(const CRepairSink&)>& done);

// A file in memory holding bytes, opened by its path like any file; closed with the object.
// Quicker than a file on disk where thousands of inputs are walked.
class MemoryFile {
public:
    explicit MemoryFile(std::string_view bytes);
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile();
    const std::string& Path() const { return m_path; }

private:
    int m_fd;
    std::string m_path;
};

} // namespace fixture
