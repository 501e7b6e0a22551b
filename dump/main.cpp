// kivrel-dump: walks each file with the same reader as the window and prints each line as the
// reader finds it, as text or as JSON.
#include "dump/Escape.h"
#include "dump/OutputBuffer.h"
#include "dump/Printers.h"
#include "reader/ChunkReader.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int EXIT_DAMAGED = 1;
constexpr int EXIT_USAGE = 2;

// Standard input as a path the reader can open: itself when it is a regular file, otherwise
// (a pipe, a terminal) spooled into an anonymous file first, since the walk seeks. Empty, with
// error set, when that fails.
std::string StandardInputPath(std::string& error)
{
    struct stat st;
    if (fstat(STDIN_FILENO, &st) != 0) {
        error = std::strerror(errno);
        return {};
    }
    if (S_ISREG(st.st_mode))
        return "/proc/self/fd/0";
    const int spool = memfd_create("kivrel-dump-stdin", MFD_CLOEXEC);
    if (spool < 0) {
        error = std::strerror(errno);
        return {};
    }
    static char block[1 << 16];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, block, sizeof block);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = std::strerror(errno);
            close(spool);
            return {};
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t wrote = write(spool, block + done, static_cast<size_t>(got - done));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                error = std::strerror(wrote < 0 ? errno : ENOSPC);
                close(spool);
                return {};
            }
            done += wrote;
        }
    }
    // Left open for the rest of the run: the reader opens it by its descriptor's path.
    return "/proc/self/fd/" + std::to_string(spool);
}

// Prints what was asked for (help, version) and answers 0, or 2 when it cannot be written.
int PrintAnswer(const std::string& text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : EXIT_USAGE;
}

int UsageError(const char* message)
{
    std::fprintf(stderr, "kivrel-dump: %s\nTry 'kivrel-dump --help' for more information.\n", message);
    return EXIT_USAGE;
}

struct Options {
    bool json = false;
    bool jsonLines = false;
    bool quiet = false;
    bool withFilename = false;
};

// Walks one file into the sink; true when it has a diagnostic line.
bool DumpFile(const std::string& file, CDumpSink& sink)
{
    std::string error;
    const std::string path = file == "-" ? StandardInputPath(error) : file;
    if (path.empty())
        sink.AddDiagnostic(0, "file not found!", DiagnosticFacts{DiagnosticFacts::NO_OFFSET, error, CAUSE_OPEN});
    else
        CChunkReader().Load(path.c_str(), sink);
    if (!sink.GetOpenError().empty())
        std::fprintf(stderr, "kivrel-dump: %s: %s\n", PrintableName(file).c_str(), sink.GetOpenError().c_str());
    return sink.IsDamaged();
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Prints the chunk tree of 3DS files, as Kivrel shows it, as text or JSON.",
                 "kivrel-dump"};
    Options options;
    std::vector<std::string> files;
    app.add_flag("--json", options.json, "One JSON object per FILE, each on one line");
    app.add_flag("--json-lines", options.jsonLines, "One JSON object per item, each on one line (JSON Lines)");
    app.add_flag("-q,--quiet", options.quiet, "Print nothing; the exit status alone answers");
    app.add_flag("-H,--with-filename", options.withFilename, "Start each text line with the FILE's name and a colon");
    // FILE is checked after parsing, so that an unknown option is what gets reported first; the
    // help shows it as required all the same.
    CLI::Option* fileOption = app.add_option("FILE", files, "3DS files to read; - reads standard input")->type_name("");
    app.set_version_flag("--version", "kivrel-dump " KIVREL_VERSION);
    app.footer("Exit status: 0 when no file has a diagnostic line, 1 when any has (damaged, unknown\n"
               "format, cannot be opened), 2 for a usage error or when the output cannot be written.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        fileOption->required();
        return PrintAnswer(app.help());
    } catch (const CLI::CallForVersion& version) {
        return PrintAnswer(std::string(version.what()) + "\n");
    } catch (const CLI::ParseError& error) {
        return UsageError(error.what());
    }
    if (files.empty())
        return UsageError("FILE is required");
    if (options.json && options.jsonLines)
        return UsageError("--json and --json-lines exclude each other");
    // Every JSON object names its file, so -H has nothing to add there: refused, not ignored.
    if (options.withFilename && (options.json || options.jsonLines))
        return UsageError("-H goes with the text form only: every JSON object names its file");

    // Writing to a pipe whose reader has gone (| head) ends the process quietly.
    std::signal(SIGPIPE, SIG_DFL);

    COutputBuffer out(STDOUT_FILENO);
    bool damaged = false;
    const bool headers = files.size() > 1 && !options.withFilename;
    for (const std::string& file : files) {
        const std::string shown = file == "-" ? std::string("standard input") : PrintableName(file);
        if (options.quiet) {
            CQuietSink sink;
            damaged |= DumpFile(file, sink);
        } else if (options.json || options.jsonLines) {
            CJsonPrinter printer(out, file, options.json ? CJsonPrinter::OBJECT_PER_FILE : CJsonPrinter::LINE_PER_ITEM);
            damaged |= DumpFile(file, printer);
            printer.End(-1);  // closes the output of a file the walk never began; else nothing
        } else {
            if (headers) {
                out.Append("==> " + shown + " <==");
                out.EndLine();
            }
            CTextPrinter printer(out, options.withFilename ? (file == "-" ? std::string("-") : PrintableName(file)) + ":"
                                                           : std::string());
            damaged |= DumpFile(file, printer);
            if (headers)
                out.EndLine();
        }
        out.Flush();
    }
    if (!out.Flush()) {
        std::fprintf(stderr, "kivrel-dump: cannot write the output\n");
        return EXIT_USAGE;
    }
    return damaged ? EXIT_DAMAGED : 0;
}
