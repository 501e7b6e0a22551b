// Runs a program and collects what it printed and how it ended.
#pragma once

#include <string>
#include <vector>

namespace fixture {

struct RunResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

RunResult RunProgram(const std::vector<std::string>& argv);

// Whether this build runs under AddressSanitizer, whose shadow memory no ceiling on the address
// space leaves room for.
bool UnderAddressSanitizer();

} // namespace fixture
