// kivrel-diff: two 3DS files compared by their structure and values. Each is walked once by the
// reader into a spool in a temporary file; the two spools are then aligned level by level.
#include "diff/DiffPrinter.h"
#include "diff/SceneCounts.h"
#include "diff/Spool.h"
#include "diff/SpoolSink.h"
#include "diff/TreeDiff.h"
#include "diff/ValueOrigin.h"
#include "text/Escape.h"
#include "text/StandardDescriptors.h"
#include "reader/ChunkReader.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <unistd.h>

namespace {

constexpr int EXIT_DIFFER = 1;
constexpr int EXIT_TROUBLE = 2;
// The text goes out whenever this much is waiting.
constexpr size_t FLUSH_AT = 64 * 1024;

// Hands back the exit status so that main can return the call directly. The message may quote an
// argument, so it is made printable first.
int UsageError(std::string_view message)
{
    std::fprintf(stderr, "kivrel-diff: %s\nTry 'kivrel-diff --help' for more information.\n",
                 PrintableLines(message).c_str());
    return EXIT_TROUBLE;
}

// The buffer is emptied even when the write fails, so it cannot grow without end while the
// comparison goes on; the caller has to remember the failure. Nothing to write counts as success.
bool Write(std::string& out)
{
    const bool written = out.empty() || std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
    out.clear();
    return written;
}

std::string Shown(const std::string& file)
{
    return file == "-" ? std::string("standard input") : PrintableName(file);
}

// One side of the comparison: the file the walk reads (and closes), the same file open a second
// time to the end, its spool, and where the spool's summarised payloads are read again.
struct Side {
    CFileStream file;
    CFileStream again;
    CValueOrigin origin{again};
    CSpool spool;
};

// Walks one file (or standard input for "-") into its spool; false, said on standard error,
// when it cannot be read.
bool SpoolFile(const std::string& file, Side& side, bool values, SpooledWalk& walk, SceneCounts& counts)
{
    CSpool& spool = side.spool;
    std::string reason;
    if (!spool.Open(reason)) {
        std::fprintf(stderr, "kivrel-diff: %s\n", reason.c_str());
        return false;
    }
    // Both before the walk, so that both read the file from the same start.
    if (file == "-") {
        side.file.OpenDescriptor(STDIN_FILENO);
        side.again.OpenDescriptor(STDIN_FILENO);
    } else {
        side.file.Open(file.c_str());
        side.again.Open(file.c_str());
    }
    // A file that can be read again keeps its large payloads as digests; a pipe keeps them all.
    const bool again = side.file.IsOpen() && !side.file.IsSequential() && side.again.IsOpen() &&
                       !side.again.IsSequential();
    if (again)
        spool.SetOrigin(&side.origin);
    CSpoolSink sink(spool, values, again ? CSpoolSink::SUMMARY_OVER : CSpoolSink::NO_SUMMARIES);
    CChunkReader reader;
    reader.Load(side.file, sink);
    const std::string shown = Shown(file);
    if (!sink.OpenError().empty()) {
        std::fprintf(stderr, "kivrel-diff: %s: %s\n", shown.c_str(), sink.OpenError().c_str());
        return false;
    }
    if (!sink.ReadError().empty()) {
        std::fprintf(stderr, "kivrel-diff: %s: read error: %s\n", shown.c_str(), sink.ReadError().c_str());
        return false;
    }
    if (sink.OutOfMemory()) {
        std::fprintf(stderr, "kivrel-diff: %s: out of memory\n", shown.c_str());
        return false;
    }
    if (!spool.Finish(reason)) {
        std::fprintf(stderr, "kivrel-diff: %s\n", reason.c_str());
        return false;
    }
    walk = SpooledWalk{&spool, sink.TopEnd(), sink.TopLast()};
    counts = sink.Counts();
    // Maps' files are looked for beside the file, as importers look for them.
    if (file != "-")
        counts.FindMapFiles(file.find('/') == std::string::npos ? std::string() : file.substr(0, file.rfind('/') + 1));
    return true;
}

// Walks both files and prints what differs; the exit status.
int Compare(const std::vector<std::string>& files, const DiffOptions& options, bool json, bool quiet, bool summary)
{
    Side oldSide, newSide;
    SpooledWalk oldWalk{}, newWalk{};
    SceneCounts oldCounts, newCounts;
    if (!SpoolFile(files[0], oldSide, options.values, oldWalk, oldCounts) ||
        !SpoolFile(files[1], newSide, options.values, newWalk, newCounts))
        return EXIT_TROUBLE;
    CSceneSummary scene(oldCounts, newCounts);

    const std::string oldShown = files[0] == "-" ? std::string("-") : PrintableName(files[0]);
    const std::string newShown = files[1] == "-" ? std::string("-") : PrintableName(files[1]);
    std::string out;
    std::unique_ptr<CDiffPrinter> printer;
    if (json)
        printer = std::make_unique<CJsonDiffPrinter>(out, files[0], files[1], !quiet && !summary);
    else if (!quiet && !summary)
        printer = std::make_unique<CTextDiffPrinter>(out, oldShown, newShown);
    DiffCounts counts;
    bool written = true;
    CTreeDiff diff(oldWalk, newWalk, options);
    const bool read = diff.Run(
        [&](const Change& change) {
            counts.Count(change.kind);
            scene.Add(change);
            if (printer)
                printer->AddChange(change);
            if (out.size() >= FLUSH_AT)
                written = Write(out) && written;
        },
        [&](const std::vector<std::string>& path, size_t oldCount, size_t newCount) {
            std::fprintf(stderr, "kivrel-diff: %s: %zu and %zu siblings differ too widely to align; matched by position\n",
                         path.empty() ? "top level" : PathText(path).c_str(), oldCount, newCount);
            if (printer)
                printer->AddNotice(path, oldCount, newCount);
        });
    if (!read) {
        std::fprintf(stderr, "kivrel-diff: cannot read the temporary file back\n");
        return EXIT_TROUBLE;
    }
    // A payload that did not read again as it read in the walk: what was said of it is not so.
    for (int i = 0; i < 2; ++i) {
        const CValueOrigin& origin = (i ? newSide : oldSide).origin;
        if (origin.Failed()) {
            std::fprintf(stderr, "kivrel-diff: %s: %s\n", Shown(files[i]).c_str(), origin.FailReason().c_str());
            return EXIT_TROUBLE;
        }
    }
    if (json)
        static_cast<CJsonDiffPrinter&>(*printer).SetSceneSummary(scene.Json());
    if (printer)
        printer->End(counts);
    if (summary && !json && !quiet)
        out += "--- " + oldShown + "\n+++ " + newShown + "\n" + scene.Text();
    if (quiet && !json && counts.Total())
        out += "Files " + oldShown + " and " + newShown + " differ\n";
    written = Write(out) && written;
    if (!written || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kivrel-diff: cannot write the output\n");
        return EXIT_TROUBLE;
    }
    return counts.Total() ? EXIT_DIFFER : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool outClosed = FillClosedDescriptors().out;
    CLI::App app{"Compares two 3DS files by their chunk structure and decoded values, not their bytes.",
                 "kivrel-diff"};
    bool json = false, quiet = false, values = false, noValues = false, summary = false;
    std::string tolerance;
    std::vector<std::string> files(2);
    app.add_flag("--json", json, "One JSON object per change, then a summary (JSON Lines)");
    app.add_flag("--values", values, "Compare the decoded values of known payloads, field by field (the default)");
    app.add_flag("--no-values", noValues, "Compare the structure, names, detail lines and diagnostics alone");
    app.add_option("--float-tolerance", tolerance, "Floats that differ by X or less are equal")->type_name("X");
    app.add_flag("-q,--brief", quiet, "Say only whether the files differ");
    app.add_flag("--summary", summary,
                 "Say what each file holds in the scene's terms, side by side, and what went, instead of each change");
    // OLD and NEW are checked after parsing, so that an unknown option is what gets reported first.
    CLI::Option* oldOption = app.add_option("OLD", files[0], "The file to compare from; - reads standard input")->type_name("");
    CLI::Option* newOption = app.add_option("NEW", files[1], "The file to compare with; - reads standard input")->type_name("");
    app.set_version_flag("--version", "kivrel-diff " KIVREL_VERSION);
    app.footer("Exit status: 0 when the files hold the same (offsets and lengths aside), 1 when they\n"
               "differ, 2 for trouble (a usage error, a file that cannot be read, an output error,\n"
               "memory that runs out).");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        oldOption->required();
        newOption->required();
        std::string text = app.help();
        return Write(text) && std::fflush(stdout) == 0 ? 0 : EXIT_TROUBLE;
    } catch (const CLI::CallForVersion& version) {
        std::string text = std::string(version.what()) + "\n";
        return Write(text) && std::fflush(stdout) == 0 ? 0 : EXIT_TROUBLE;
    } catch (const CLI::ParseError& error) {
        return UsageError(error.what());
    }
    if (oldOption->count() == 0 || newOption->count() == 0)
        return UsageError("two files are needed, OLD and NEW");
    if (values && noValues)
        return UsageError("--values and --no-values exclude each other");
    if (files[0] == "-" && files[1] == "-")
        return UsageError("standard input can be only one of the two files");
    DiffOptions options;
    options.values = !noValues;
    if (!tolerance.empty()) {
        char* end = nullptr;
        errno = 0;
        options.tolerance = std::strtod(tolerance.c_str(), &end);
        if (*end || errno || !std::isfinite(options.tolerance) || options.tolerance < 0)
            return UsageError("--float-tolerance takes a number of 0 or more, not '" + tolerance + "'");
    }
    if (outClosed && !quiet) {
        std::fprintf(stderr, "kivrel-diff: cannot write the output: standard output is closed\n");
        return EXIT_TROUBLE;
    }
    std::signal(SIGPIPE, SIG_DFL);

    // Two walks that hold more than memory allows (a level of millions of siblings that all
    // differ, under a ceiling on the address space) end as trouble, said, never as an abort.
    try {
        return Compare(files, options, json, quiet, summary);
    } catch (const std::bad_alloc&) {
        std::fputs("kivrel-diff: out of memory\n", stderr);
        return EXIT_TROUBLE;
    }
}
