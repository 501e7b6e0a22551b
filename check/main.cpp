// kivrel-check: walks each file with the same reader as the window and the dump, decodes the
// payloads the checks need, and prints what readers of the file will trip on.
#include "check/CheckSink.h"
#include "check/FindingPrinter.h"
#include "text/Escape.h"
#include "dump/OutputBuffer.h"
#include "text/StandardDescriptors.h"
#include "reader/ChunkReader.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

constexpr int EXIT_FINDINGS = 1;
constexpr int EXIT_USAGE = 2;

// Each line of the message is escaped as file names are: CLI11 repeats arguments as typed.
int UsageError(std::string_view message)
{
    std::string shown;
    // Splitting first keeps the message's own line breaks from being escaped. The <= lets an empty
    // message or an empty last line go round once, and start = end + 1 ends the loop after the
    // last piece.
    for (size_t start = 0; start <= message.size();) {
        size_t end = message.find('\n', start);
        if (end == std::string_view::npos)
            end = message.size();
        if (start)
            shown += '\n';
        AppendPrintableName(shown, message.substr(start, end - start));
        start = end + 1;
    }
    std::fprintf(stderr, "kivrel-check: %s\nTry 'kivrel-check --help' for more information.\n", shown.c_str());
    return EXIT_USAGE;
}

int PrintAnswer(const std::string& text)
{
    // fwrite may only fill the stdio buffer, so a full disk can first show up at the flush; both
    // must succeed for status 0.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : EXIT_USAGE;
}

std::string Folder(const std::string& file)
{
    const size_t slash = file.rfind('/');
    // "a/b.3ds" gives "a", "b.3ds" gives "." and "/b.3ds" gives "/", where cutting at the slash
    // would leave an empty path.
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : file.substr(0, slash);
}

std::string CheckList()
{
    std::string list;
    for (const CheckInfo& info : g_checks) {
        char line[160];
        std::snprintf(line, sizeof line, "  %-24s %-8s %s\n", info.id, SeverityName(info.severity), info.summary);
        list += line;
    }
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before anything is opened: a file opened while descriptor 1 is closed could be given
    // that number, and output would go into it.
    const ClosedAtStart closed = FillClosedDescriptors();
    CLI::App app{"Checks 3DS files for what their readers will trip on: each finding with its place, "
                 "its severity and the check's id.",
                 "kivrel-check"};
    bool json = false;
    bool strict = false;
    std::vector<std::string> ignore;
    std::vector<std::string> files;
    app.add_flag("--json", json, "One JSON object per finding and a summary per FILE, each on one line (JSON Lines)");
    app.add_flag("--strict", strict, "Exit with 1 for a warning too");
    // One value per --ignore; otherwise the option would take the FILE arguments that follow it as
    // more ids.
    app.add_option("--ignore", ignore, "Drop the findings of these checks")->allow_extra_args(false)->type_name("ID[,ID...]");
    CLI::Option* fileOption = app.add_option("FILE", files, "3DS files to check")->type_name("");
    app.set_version_flag("--version", "kivrel-check " KIVREL_VERSION);
    app.footer("Checks:\n" + CheckList() +
               "\nExit status: 0 when no file has an error (with --strict: nor a warning), 1 when one has,\n"
               "2 for a usage error, a file that cannot be read or output that cannot be written.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // Marked required only now, so that the help shows it so; in a normal run the test for an
        // empty list below does that work.
        fileOption->required();
        return PrintAnswer(app.help());
    } catch (const CLI::CallForVersion& version) {
        return PrintAnswer(std::string(version.what()) + "\n");
    } catch (const CLI::ParseError& error) {
        return UsageError(error.what());
    }
    if (files.empty())
        return UsageError("FILE is required");
    std::bitset<CHECK_COUNT> ignored;
    for (const std::string& list : ignore) {
        // With <=, an empty list or a trailing comma still yields an empty id, which is looked up
        // like the others.
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find(',', start);
            if (end == std::string::npos)
                end = list.size();
            const std::string id = list.substr(start, end - start);
            const CheckInfo* info = FindCheck(id);
            if (!info)
                return UsageError("--ignore: no check is called '" + id + "'");
            ignored.set(info->check);
            start = end + 1;
        }
    }

    // Findings that would go nowhere are an output error.
    if (closed.out) {
        std::fprintf(stderr, "kivrel-check: cannot write the output: standard output is closed\n");
        return EXIT_USAGE;
    }
    // A parent may have left SIGPIPE ignored, and that is inherited. With the default action, the
    // program simply ends when the reader of its output goes away.
    std::signal(SIGPIPE, SIG_DFL);
    COutputBuffer out(STDOUT_FILENO);
    CFindingPrinter printer(out, json, ignored);
    bool failed = false;
    bool unreadable = false;
    for (const std::string& file : files) {
        printer.BeginFile(file);
        // A new sink for each file keeps mesh, node and material state from reaching the next; the
        // printer is shared and starts over in BeginFile.
        CCheckSink checks(printer, Folder(file));
        CChunkReader reader;
        reader.Load(file.c_str(), checks);
        if (!checks.GetReadError().empty()) {
            unreadable = true;
            // Findings made before the read failed go out ahead of the error message, which is on
            // another stream.
            out.Flush();
            std::fprintf(stderr, "kivrel-check: %s: %s\n", PrintableName(file).c_str(), checks.GetReadError().c_str());
            printer.EndFile(-1);
        } else {
            printer.EndFile(checks.GetFileSize());
        }
        // Taken now because the next BeginFile zeroes the counts.
        failed |= printer.Errors() > 0 || (strict && printer.Warnings() > 0);
    }
    if (!out.Flush()) {
        std::fprintf(stderr, "kivrel-check: cannot write the output\n");
        return EXIT_USAGE;
    }
    // An unreadable file outranks findings: with one such file and errors in another the status is
    // 2, though the remaining files were still checked.
    return unreadable ? EXIT_USAGE : failed ? EXIT_FINDINGS : 0;
}
