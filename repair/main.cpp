// kivrel-repair: walks FILE with the same reader as kivrel-dump and the window and writes a
// sound copy of it, reporting every change.
#include "platform/core/AnsiText.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkReader.h"
#include "reader/ChunkVocabulary.h"
#include "repair/CopyCheck.h"
#include "repair/CopyWriter.h"
#include "repair/OutputFile.h"
#include "repair/RepairInput.h"
#include "repair/RepairReport.h"
#include "repair/RepairSink.h"
#include "repair/RootCount.h"
#include "repair/TempFiles.h"
#include "text/Escape.h"
#include "text/StandardDescriptors.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <strings.h>
#include <unistd.h>

namespace {

constexpr int EXIT_CHANGED = 1;
constexpr int EXIT_FAILED = 2;

struct Options {
    bool dryRun = false;
    bool json = false;
    bool force = false;
    bool outGiven = false;
    std::string out;
    std::string file;
};

// Standard input and output by what they are, in messages.
std::string InName(const std::string& file) { return file == "-" ? std::string("standard input") : file; }
std::string OutName(const std::string& out) { return out == "-" ? std::string("the standard output") : out; }

// NAME.3ds gives NAME.repaired.3ds beside it; a name without that ending gets it appended.
std::string DefaultOut(const std::string& file)
{
    const size_t slash = file.rfind('/');
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) &&
        strcasecmp(file.c_str() + dot, ".3ds") == 0)
        return file.substr(0, dot) + ".repaired" + file.substr(dot);
    return file + ".repaired.3ds";
}

int PrintAnswer(const std::string& text, bool closed)
{
    if (closed) {
        std::fprintf(stderr, "kivrel-repair: cannot write the output: standard output is closed\n");
        return EXIT_FAILED;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : EXIT_FAILED;
}

// The report as the run goes: text on standard error, or with --json, JSON Lines on standard
// output. Standard error is secondary: what cannot be written there is lost and the run goes
// on (SIGPIPE is ignored, so that `2>&1 | head` does not end it before the copy is made). JSON
// Lines were asked for: where they cannot be written the run fails, with OUT as it was.
class CReport final : public CRepairReport {
public:
    explicit CReport(bool json) : m_json(json) {}
    bool IsJson() const { return m_json; }

    void Add(const RepairNote& note) override
    {
        if (m_json) {
            Write(stdout, FormatNoteJson(note) + "\n");
        } else {
            std::string line;
            if (note.utf8)
                line = FormatNote(note);
            else
                AppendDisplayText(line, FormatNote(note));
            Write(stderr, line + "\n");
        }
    }
    // A message on standard error: "kivrel-repair: MESSAGE", its bytes escaped as names are.
    void Say(const std::string& message) { Write(stderr, "kivrel-repair: " + PrintableLines(message) + "\n"); }
    // With --json, the summary; true when it and every line before it went out.
    bool Summary(const RepairSummary& summary)
    {
        if (!m_json)
            return true;
        Write(stdout, FormatSummaryJson(summary) + "\n");
        return Flush();
    }
    // With --json, whether every line so far went out; why not, in GetError.
    bool Flush()
    {
        if (!m_json)
            return true;
        if (std::fflush(stdout) != 0 && m_error == 0)
            m_error = errno ? errno : EIO;
        return m_error == 0;
    }
    std::string GetError() const { return std::strerror(m_error); }
    // Standard output was closed when the program started: nothing written there is seen.
    void SetClosed() { m_error = EBADF; }

private:
    void Write(FILE* stream, const std::string& text)
    {
        if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() && stream == stdout && m_error == 0)
            m_error = errno ? errno : EIO;
    }

    bool m_json;
    int m_error = 0;
};

// Ends a run that failed: the message on standard error and, with --json, the summary that
// says so. Nothing was written.
int Failed(CReport& report, RepairSummary summary, const std::string& error)
{
    summary.status = EXIT_FAILED;
    summary.out.clear();
    summary.copySize = RepairSummary::UNKNOWN;
    summary.error = error;
    report.Say(error);
    report.Summary(summary);
    return EXIT_FAILED;
}

int UsageError(CReport& report, const Options& options, const std::string& message)
{
    std::fprintf(stderr, "kivrel-repair: %s\nTry 'kivrel-repair --help' for more information.\n",
                 PrintableLines(message).c_str());
    RepairSummary summary;
    summary.file = options.file;
    summary.status = EXIT_FAILED;
    summary.error = message;
    report.Summary(summary);
    return EXIT_FAILED;
}

int Repair(const Options& options, const ClosedAtStart& closed, CReport& report)
{
    RepairSummary summary;
    summary.file = options.file;
    const bool writes = !options.dryRun;
    const bool toStandardOutput = writes && options.out == "-";
    if (options.json && closed.out)
        report.SetClosed();
    if (options.json && !report.Flush())
        return Failed(report, summary, "cannot write the report: standard output is closed");
    if (toStandardOutput && closed.out)
        return Failed(report, summary, "cannot write the standard output: standard output is closed");

    // Everything that can be known before reading is checked first: FILE, then OUT.
    CRepairInput input;
    if (!input.Open(options.file, closed.in))
        return Failed(report, summary, InName(options.file) + ": " + input.GetError());
    COutputFile output;
    if (writes && (!output.Check(options.out, options.force, input.GetStatus()) || !output.Create(input.GetNewMode())))
        return Failed(report, summary, output.GetError());
    if (!input.Load())
        return Failed(report, summary, InName(options.file) + ": " + input.GetError());

    CCopyWriter writer;
    if (writes)
        writer.Attach(output.GetDescriptor());
    CFileStream& walk = input.GetWalkStream();
    CRepairSink sink(walk.IsOpen() ? walk.GetLength() : -1, writer, report);
    if (input.IsWhole())
        summary.size = walk.GetLength();
    CChunkReader().Load(input.GetWalkStream(), sink);
    summary.changes = sink.GetChanges();
    summary.warnings = sink.GetWarnings();
    if (sink.GetSecondRootLength() > 0 && sink.GetOutcome() == CRepairSink::REPAIRED) {
        // A second model joined to the first is most of what a user wants back: said as a
        // warning, with what it holds.
        const LONGLONG objects = CountRootObjects(options.file, sink.GetSecondRoot());
        RepairNote note;
        note.kind = RepairNote::WARNING;
        note.offset = sink.GetSecondRoot();
        note.id = MAIN3DS;
        note.name = GetChunkName(MAIN3DS);
        note.reason = "root 2 of the file, " + std::to_string(static_cast<uint32_t>(sink.GetSecondRootLength())) +
                      " bytes" +
                      (objects >= 0 ? " with " + std::to_string(objects) + (objects == 1 ? " object" : " objects")
                                    : std::string()) +
                      ", is not in the copy";
        report.Add(note);
        ++summary.warnings;
    }

    // What the repair does not mend, as the checks find it in the copy.
    if (writes && writer.GetError() == 0 && sink.GetOutcome() == CRepairSink::REPAIRED && sink.CopyHoldsChecked())
        summary.warnings += ReportCopyFindings(output.GetDescriptor(), FolderOf(options.file), report);

    // A copy that cannot be written is OUT's fault, whatever the walk made of it.
    if (writer.GetError() != 0)
        return Failed(report, summary, output.WriteError(writer.GetError()));
    switch (sink.GetOutcome()) {
    case CRepairSink::NO_ROOT:
    case CRepairSink::UNREADABLE:
        return Failed(report, summary, InName(options.file) + ": " + sink.GetFailure());
    case CRepairSink::REPAIRED:
        summary.status = EXIT_CHANGED;
        break;
    case CRepairSink::SOUND:
        break;
    }
    summary.copySize = writer.Tell();
    summary.counted = true;
    summary.inputHolds = sink.GetInputHoldings();
    summary.copyHolds = sink.GetCopyHoldings();
    // A sound FILE needs no copy: one is written only where -o asks for it (or to standard
    // output, where a pipeline waits for it).
    const bool copied = writes && (sink.GetOutcome() == CRepairSink::REPAIRED || options.outGiven || options.out == "-");
    std::string closing;
    if (summary.status == EXIT_CHANGED)
        closing = InName(options.file) + ": " + std::to_string(summary.changes) + " change" +
                  (summary.changes == 1 ? "" : "s") + ", " + std::to_string(summary.warnings) + " warning" +
                  (summary.warnings == 1 ? "" : "s") + "; " +
                  (copied ? "the copy is in " + OutName(options.out) : std::string("nothing written (--dry-run)"));
    else if (writes && !copied)
        closing = InName(options.file) + ": sound; nothing written";
    // What the copy holds against FILE, before the closing line, where changes were made.
    const std::string holds =
        summary.status == EXIT_CHANGED
            ? InName(options.file) + ": " +
                  FormatHoldings(summary.copyHolds, summary.inputHolds, summary.copySize, summary.size)
            : std::string();

    if (!copied) {
        output.Discard();
        if (!report.Summary(summary))
            return Failed(report, summary, "cannot write the report: " + report.GetError());
        if (!options.json && !holds.empty())
            report.Say(holds);
        if (!options.json && !closing.empty())
            report.Say(closing);
        return summary.status;
    }

    // The report is checked before OUT changes, so that a report that cannot be written leaves
    // OUT as it was: a new OUT is taken back, a replaced one is replaced only once the summary
    // is out (what is written into a FIFO or a device cannot be taken back).
    summary.out = options.out;
    if (!report.Flush())
        return Failed(report, summary, "cannot write the report: " + report.GetError());
    if (!output.Finish())
        return Failed(report, summary, output.GetError());
    if (output.GetKind() == COutputFile::REPLACE) {
        if (!report.Summary(summary))
            return Failed(report, summary, "cannot write the report: " + report.GetError());
        if (!output.Place()) {
            report.Say(output.GetError());
            return EXIT_FAILED;
        }
    } else {
        if (!output.Place())
            return Failed(report, summary, output.GetError());
        if (!report.Summary(summary)) {
            output.TakeBack();
            report.Say("cannot write the report: " + report.GetError());
            return EXIT_FAILED;
        }
    }
    if (!options.json && !holds.empty())
        report.Say(holds);
    if (!options.json && !closing.empty())
        report.Say(closing);
    return summary.status;
}

} // namespace

int main(int argc, char** argv)
{
    const ClosedAtStart closed = FillClosedDescriptors();
    temp_files::Start();
    // The report is secondary: a reader of standard error that goes away must not end the run.
    std::signal(SIGPIPE, SIG_IGN);

    CLI::App app{"Writes a sound copy of a damaged 3DS file, reporting every change.", "kivrel-repair"};
    Options options;
    app.add_flag("-n,--dry-run", options.dryRun, "Read and report, and write nothing");
    app.add_flag("--json", options.json, "The report as JSON Lines on the standard output");
    app.add_flag("-f,--force", options.force, "Replace OUT when it exists");
    CLI::Option* outOption =
        app.add_option("-o", options.out, "Where the copy goes; - for the standard output")->type_name("OUT");
    CLI::Option* fileOption = app.add_option("FILE", options.file, "The 3DS file to repair; - reads standard input")->type_name("");
    app.set_version_flag("--version", "kivrel-repair " KIVREL_VERSION);
    app.footer("Without -o the copy goes to FILE's name with .repaired before its .3ds ending (standard\n"
               "output for a FILE of -), and a sound FILE gets none. FILE is never written.\n"
               "Exit status: 0 when FILE is sound (a copy is FILE byte for byte), 1 when changes were\n"
               "made (or, with --dry-run, would be), 2 for a usage error, a FILE that cannot be read or\n"
               "holds no 3DS root, or an OUT or a report that cannot be written.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        fileOption->required();
        return PrintAnswer(app.help(), closed.out);
    } catch (const CLI::CallForVersion& version) {
        return PrintAnswer(std::string(version.what()) + "\n", closed.out);
    } catch (const CLI::ParseError& error) {
        // The options are not known: no summary, whatever the command line held.
        CReport text(false);
        return UsageError(text, options, error.what());
    }
    CReport report(options.json);
    if (options.file.empty())
        return UsageError(report, options, "FILE is required");
    options.outGiven = outOption->count() > 0;
    if (!options.outGiven && !options.dryRun)
        options.out = options.file == "-" ? std::string("-") : DefaultOut(options.file);
    if (options.dryRun)
        options.out.clear();
    if (options.out.empty() && !options.dryRun)
        return UsageError(report, options, "-o needs a file name, or - for the standard output");
    if (options.json && options.out == "-")
        return UsageError(report, options, "--json prints the report on the standard output, so the copy cannot go there too");
    if (options.out == "-" && isatty(STDOUT_FILENO))
        return UsageError(report, options, "the copy is not written to a terminal; redirect the standard output or give -o OUT");
    return Repair(options, closed, report);
}
