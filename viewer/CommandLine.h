// Kivrel's command line: at most one FILE, which the window opens instead of asking for one, and
// the two options that only print. Read before anything of the window exists, so that a usage
// error or the help needs no display.
#pragma once

#include "platform/core/String.h"

struct CommandLine {
    enum Action { OPEN, PRINTED, USAGE_ERROR };
    Action action = OPEN;
    CString file;  // the FILE given, as the file system spells it; empty: ask for one
};

// Reads argv; for --help and --version prints to standard output, for an error a message to
// standard error. The program's exit status for PRINTED and USAGE_ERROR is ExitStatus's.
CommandLine ParseCommandLine(int argc, const char* const* argv);
int ExitStatus(const CommandLine& line);
