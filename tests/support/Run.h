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
// Runs a shell command line with words as $0, $1 ...
RunResult RunShell(const std::string& line, const std::vector<std::string>& words);

// Starts argv with in as its standard input and err as its standard error (-1: /dev/null),
// standard output /dev/null; the process, or -1.
int StartProgram(const std::vector<std::string>& argv, int in = -1, int err = -1);
// Waits at most timeoutMs for a started process: its status as RunResult's, or -1 for one that
// had to be killed.
int WaitProgram(int pid, int timeoutMs);

// Whether text holds a byte a terminal acts on: C0 but newline, DEL, C1 in UTF-8, or a
// bidirectional control.
bool HoldsRawControl(const std::string& text);

// Whether this build runs under AddressSanitizer, whose shadow memory no ceiling on the address
// space leaves room for.
bool UnderAddressSanitizer();

} // namespace fixture
