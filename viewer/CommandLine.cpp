/*
 * Turns argv into a CommandLine in one pass, where the first argument that settles the outcome
 * ends the parse. --help and --version print and return at once, and a misuse returns through
 * UsageError, which writes to standard error. Only a pass that reaches the last argument leaves
 * the action at OPEN, with or without a file. ExitStatus then maps the action to the process's
 * status.
 */
#include "viewer/CommandLine.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char g_help[] =
    "Usage: kivrel [FILE]\n"
    "Show the chunk structure of a 3DS file as a tree. Without FILE, an open-file dialog asks for\n"
    "one.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "In the window: F9 shows or hides the details pane, Ctrl+C copies the selected line,\n"
    "Ctrl+F finds a chunk by id (4120, 0x4120), name (Box01, TRI_SMOOTH) or offset (#1A2B),\n"
    "F3 and Shift+F3 the next and the previous match.\n";

// Whether printing went out whole: a closed or full standard output is a failure.
bool Print(const char* text)
{
    // fputs may only fill the buffer, so a full disk can show first at the flush; both results
    // count.
    return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
}

// An argument as a terminal can show it: control bytes as \xNN, so that none of them acts.
std::string Shown(const char* argument)
{
    std::string shown;
    for (const char* p = argument; *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x20 || byte == 0x7F) {
            // Room for four characters and the terminator: byte 0x1B becomes \x1B.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else {
            shown += *p;
        }
    }
    return shown;
}

CommandLine UsageError(const char* format, const char* argument)
{
    std::fprintf(stderr, "kivrel: ");
    // The format must hold exactly one %s, for the escaped argument.
    std::fprintf(stderr, format, Shown(argument).c_str());
    std::fprintf(stderr, "\nTry 'kivrel --help' for more information.\n");
    CommandLine line;
    line.action = CommandLine::USAGE_ERROR;
    return line;
}

} // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    bool options = true;
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Only the first -- ends the options: "kivrel -- -x.3ds" opens -x.3ds, and a second --
        // would be the FILE itself.
        if (options && std::strcmp(arg, "--") == 0) {
            options = false;
            continue;
        }
        if (options && arg[0] == '-') {
            if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0) {
                const bool help = arg[2] == 'h';
                line.action = CommandLine::PRINTED;
                // A failed print ends with status 2, not 0.
                if (!(help ? Print(g_help) : Print("kivrel " KIVREL_VERSION "\n")))
                    line.action = CommandLine::USAGE_ERROR;
                return line;
            }
            if (arg[1] == '\0')
                return UsageError("%s: the window reads a FILE by its name, not standard input", arg);
            return UsageError("unknown option '%s'", arg);
        }
        if (haveFile)
            return UsageError("one FILE at most, not also '%s': a window shows one file", arg);
        // An empty file in CommandLine means "ask for one", so an empty argument is refused here.
        if (arg[0] == '\0')
            return UsageError("%sFILE is empty", "");
        line.file = arg;
        haveFile = true;
    }
    return line;
}

int ExitStatus(const CommandLine& line)
{
    return line.action == CommandLine::USAGE_ERROR ? 2 : 0;
}
