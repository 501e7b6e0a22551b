// Runs the repair on bytes, in the process: the copy it writes and the report lines it gives.
#pragma once

#include "repair/RepairSink.h"

#include <string>
#include <string_view>

namespace fixture {

struct RepairRun {
    CRepairSink::Outcome outcome;
    std::string report;  // the report's lines as the command prints them, each ending with \n
    std::string copy;    // the copy's bytes
    std::string failure;
};

RepairRun Repair(std::string_view bytes);

} // namespace fixture
