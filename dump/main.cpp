// kivrel-dump: loads each file with the same reader as the window and prints its item tree.
#include "dump/OutputBuffer.h"
#include "dump/TreePrinter.h"
#include "platform/core/ItemTree.h"
#include "reader/ChunkReader.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A file name as the user gave it, with control bytes shown as \xNN so that it cannot break
// the line it stands in.
std::string PrintableName(const std::string& name)
{
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Prints the chunk tree of 3DS files, as Kivrel shows it, as text or JSON.",
                 "kivrel-dump"};
    bool json = false;
    bool quiet = false;
    std::vector<std::string> files;
    app.add_flag("--json", json, "One JSON object per FILE, each on one line");
    app.add_flag("-q,--quiet", quiet, "Print nothing; the exit status alone answers");
    // FILE is checked after parsing, so that an unknown option is what gets reported first.
    app.add_option("FILE", files, "3DS files to read");
    app.set_version_flag("--version", "kivrel-dump " KIVREL_VERSION);
    app.footer("Exit status: 0 when no file has a diagnostic line, 1 when any has (damaged, unknown\n"
               "format, cannot be opened), 2 for a usage error or when the output cannot be written.");
    auto usageError = [](const char* message) {
        std::fprintf(stderr, "kivrel-dump: %s\nTry 'kivrel-dump --help' for more information.\n", message);
        return 2;
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        return 0;
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
            return app.exit(error);
        return usageError(error.what());
    }
    if (files.empty())
        return usageError("no FILE given");

    // Writing to a pipe whose reader has gone (| head) ends the process quietly.
    std::signal(SIGPIPE, SIG_DFL);

    COutputBuffer out(STDOUT_FILENO, quiet);
    bool damaged = false;
    const bool several = files.size() > 1;
    for (const std::string& file : files) {
        CItemTree tree;
        ChunkRecordArray records;
        CChunkReader().Load(file.c_str(), tree, records);
        damaged |= HasDiagnostic(tree, records);
        if (out.IsQuiet())
            continue;
        if (json) {
            PrintJson(out, file, tree, records);
            continue;
        }
        if (several) {
            out.Append("==> " + PrintableName(file) + " <==");
            out.EndLine();
        }
        PrintText(out, tree, records);
        if (several)
            out.EndLine();
    }
    if (!out.Flush()) {
        std::fprintf(stderr, "kivrel-dump: cannot write the output\n");
        return 2;
    }
    return damaged ? 1 : 0;
}
