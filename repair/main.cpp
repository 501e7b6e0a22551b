// kivrel-repair: walks FILE with the same reader as kivrel-dump and the window and writes a
// sound copy of it, reporting every change.
#include "batch/BatchOptions.h"
#include "batch/ResumeLog.h"
#include "batch/RunSummary.h"
#include "platform/core/AnsiText.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkReader.h"
#include "reader/ChunkVocabulary.h"
#include "repair/CopyCheck.h"
#include "repair/CopyWriter.h"
#include "repair/LengthWeighing.h"
#include "repair/OutputFile.h"
#include "repair/RepairInput.h"
#include "repair/RepairReport.h"
#include "repair/RepairSink.h"
#include "repair/RootCount.h"
#include "repair/TempFiles.h"
#include "repair/UnfixedErrors.h"
#include "text/Escape.h"
#include "text/SchemaVersions.h"
#include "text/StandardDescriptors.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int EXIT_CHANGED = 1;
constexpr int EXIT_FAILED = 2;

struct Options {
    bool dryRun = false;
    bool json = false;
    bool force = false;
    bool outGiven = false;
    int root = 1;
    std::string out;
    std::string file;
    long long modified = -1;  // FILE's modification time, for the summary of a run over many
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

// The notes of a root walked from its own header: their offsets counted from FILE's start.
class CShiftedReport final : public CRepairReport {
public:
    CShiftedReport(CRepairReport& report, LONGLONG shift) : m_report(report), m_shift(shift) {}
    void Add(const RepairNote& note) override
    {
        if (m_shift == 0 || note.offset == RepairNote::NO_OFFSET) {
            m_report.Add(note);
            return;
        }
        RepairNote shifted = note;
        shifted.offset += m_shift;
        m_report.Add(shifted);
    }

private:
    CRepairReport& m_report;
    LONGLONG m_shift;
};

// A report that says nothing: the dry walk that numbers the roots for --root.
class CNoReport final : public CRepairReport {
public:
    void Add(const RepairNote&) override {}
};
CNoReport shiftedNowhere;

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
    summary.modified = options.modified;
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

    // --root N: the N-th root found by a dry walk of the first, walked from its own header on.
    const int descriptor = input.GetDescriptor();
    LONGLONG rootOffset = 0;
    CFileStream rootStream;
    std::vector<FoundRoot> roots;
    if (options.root > 1) {
        if (!S_ISREG(input.GetStatus().st_mode) || descriptor < 0)
            return Failed(report, summary, InName(options.file) + ": --root needs a file to read again, not a stream");
        CLengthWeighing first(descriptor, input.GetBase());
        CCopyWriter counter;
        for (CLengthWeighing::Pass pass = CLengthWeighing::AGAIN; pass == CLengthWeighing::AGAIN;) {
            pass = first.Walk(first.IsMended() ? first.GetMendedStream() : input.GetWalkStream(), counter, shiftedNowhere);
            if (pass == CLengthWeighing::FAILED)
                return Failed(report, summary, InName(options.file) + ": " + first.GetError());
        }
        if (static_cast<size_t>(options.root - 1) > first.GetRoots().size())
            return Failed(report, summary,
                          InName(options.file) + ": no root " + std::to_string(options.root) + ": the file holds " +
                              std::to_string(first.GetRoots().size() + 1) +
                              (first.GetRoots().empty() ? " root" : " roots"));
        rootOffset = first.GetRoots()[static_cast<size_t>(options.root - 2)].offset;
        if (!OpenInputAt(rootStream, descriptor, input.GetBase() + rootOffset))
            return Failed(report, summary, InName(options.file) + ": " + std::strerror(errno));
    }
    // The report's offsets are FILE's, also for a root walked from its own header.
    CShiftedReport shifted(report, rootOffset);

    CCopyWriter writer;
    if (writes)
        writer.Attach(output.GetDescriptor());
    if (options.root > 1) {
        // What comes before the root repaired is not in the copy: a change, said first.
        RepairNote note;
        note.offset = 0;
        note.reason = "the " + std::to_string(rootOffset) + (rootOffset == 1 ? " byte" : " bytes") + " before root " +
                      std::to_string(options.root) + " (--root " + std::to_string(options.root) + ")";
        note.action = "dropped";
        report.Add(note);
    }
    // The lengths are weighed against their neighbours as the walk goes; where one is mended,
    // the pass starts again on a copy of FILE with it set, what it wrote and said taken back.
    CLengthWeighing weighing(descriptor, input.GetBase() + rootOffset);
    CHeldReport held(shifted, weighing);
    CFileStream& first = options.root > 1 ? rootStream : input.GetWalkStream();
    for (;;) {
        CFileStream& walk = weighing.IsMended() ? weighing.GetMendedStream() : first;
        const LONGLONG size = walk.IsOpen() ? walk.GetLength() : -1;
        const CLengthWeighing::Pass pass = weighing.Walk(walk, writer, held);
        if (pass == CLengthWeighing::FAILED)
            return Failed(report, summary, InName(options.file) + ": " + weighing.GetError());
        if (pass == CLengthWeighing::DONE) {
            held.Release();
            // FILE's size, also where the passes walked it with a text-mode transfer undone.
            if (input.IsWhole())
                summary.size = first.IsOpen() ? first.GetLength() : size;
            break;
        }
        held.Discard();
        writer.Truncate(0);
    }
    if (options.root == 1)
        roots = weighing.GetRoots();
    CRepairSink& sink = weighing.GetSink();
    const bool rooted = options.root > 1 && sink.GetOutcome() == CRepairSink::SOUND;
    summary.changes = sink.GetChanges() + (options.root > 1 ? 1 : 0);
    summary.warnings = sink.GetWarnings();
    if (options.root == 1 && sink.GetOutcome() == CRepairSink::REPAIRED) {
        // Another model joined to the first (cat), or a restarted download's whole model inside
        // the broken one, is most of what a user wants back: each root found is said as a
        // warning, with its number for --root and what it holds.
        for (size_t i = 0; i < roots.size(); ++i) {
            LONGLONG objects;
            if (!CountRootObjects(options.file, input.GetBase() + roots[i].offset, objects))
                return Failed(report, summary,
                              InName(options.file) + ": cannot read it again to count root " + std::to_string(i + 2) +
                                  "'s objects: " + std::strerror(errno));
            RepairNote note;
            note.kind = RepairNote::WARNING;
            note.offset = roots[i].offset;
            note.id = MAIN3DS;
            note.name = GetChunkName(MAIN3DS);
            note.reason = "root " + std::to_string(i + 2) + " of the file, " +
                          std::to_string(static_cast<uint32_t>(roots[i].length)) + " bytes" +
                          (objects >= 0 ? " with " + std::to_string(objects) + (objects == 1 ? " object" : " objects")
                                        : std::string()) +
                          ", is not in the copy";
            report.Add(note);
            ++summary.warnings;
        }
    }

    // What the repair does not mend, as the checks find it in the copy.
    if (writes && writer.GetError() == 0 && sink.GetOutcome() == CRepairSink::REPAIRED && sink.CopyHoldsChecked()) {
        const int findings = ReportCopyFindings(output.GetDescriptor(), FolderOf(options.file), report);
        if (findings < 0)
            return Failed(report, summary, "cannot check the copy: " + std::string(std::strerror(errno)));
        summary.warnings += findings;
    }

    // A file left as it is may still hold errors that no fix mends: each is named.
    int unfixed = 0;
    std::string unfixedChecks;
    if (options.root == 1 && sink.GetOutcome() == CRepairSink::SOUND && writer.GetError() == 0) {
        unfixed = ReportUnfixedErrors(descriptor, input.GetBase(), FolderOf(options.file), report, unfixedChecks);
        if (unfixed < 0 && descriptor >= 0)
            return Failed(report, summary, InName(options.file) + ": cannot read it again to check it: " + std::strerror(errno));
        unfixed = std::max(unfixed, 0);
        summary.warnings += unfixed;
    }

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
        if (rooted)
            summary.status = EXIT_CHANGED;
        break;
    }
    summary.copySize = writer.Tell();
    summary.counted = true;
    summary.inputHolds = sink.GetInputHoldings();
    summary.copyHolds = sink.GetCopyHoldings();
    // A sound FILE needs no copy: one is written only where -o asks for it (or to standard
    // output, where a pipeline waits for it).
    const bool copied = writes && (summary.status == EXIT_CHANGED || options.outGiven || options.out == "-");
    std::string closing;
    if (summary.status == EXIT_CHANGED)
        closing = InName(options.file) + ": " + std::to_string(summary.changes) + " change" +
                  (summary.changes == 1 ? "" : "s") + ", " + std::to_string(summary.warnings) + " warning" +
                  (summary.warnings == 1 ? "" : "s") + "; " +
                  (copied ? "the copy is in " + OutName(options.out) : std::string("nothing written (--dry-run)"));
    else if (unfixed > 0)
        closing = InName(options.file) + ": no change made; " + UnfixedErrorsText(unfixed, unfixedChecks) + "; " +
                  (copied ? "the copy is in " + OutName(options.out) : writes ? "nothing written" : "nothing written (--dry-run)");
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

// What a run over many files needs of one: where its copy goes. Under --output-dir a file found
// below a folder keeps its path there, any other its name alone, so that no listed name leads
// the copy out of DIR.
std::string CopyPlace(const BatchFile& file, const std::string& outputDir)
{
    if (outputDir.empty())
        return DefaultOut(file.path);
    const std::string below = file.found ? file.relative : file.path.substr(file.path.rfind('/') + 1);
    return (outputDir.back() == '/' ? outputDir : outputDir + "/") + below;
}

// The folders between DIR and the copy's place, made where missing; false with the reason where
// one cannot be.
bool MakeFolders(const std::string& outputDir, const std::string& path, std::string& error)
{
    for (size_t slash = path.find('/', outputDir.size()); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (folder.size() > outputDir.size() && mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            error = "cannot make " + folder + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

int RepairGuarded(const Options& options, const ClosedAtStart& closed, CReport& report)
{
    try {
        return Repair(options, closed, report);
    } catch (const std::bad_alloc&) {
        // What the run held is given back as it unwinds, the temporary copy with it: OUT is as
        // it was, and the message and the summary have room again.
        try {
            RepairSummary summary;
            summary.file = options.file;
            return Failed(report, summary, InName(options.file) + ": out of memory");
        } catch (const std::bad_alloc&) {
            static const char message[] = "kivrel-repair: out of memory\n";
            [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
            return EXIT_FAILED;
        }
    }
}


// Many files, each repaired as one is, its copy beside it or under --output-dir, never over a
// file of the run; the run's status is the worst of the files'.
int RepairMany(Options options, const std::vector<std::string>& files, BatchOptions batch, const std::string& outputDir,
               const ClosedAtStart& closed)
{
    CReport usage(options.json);
    if (options.outGiven)
        return UsageError(usage, options, "-o names one copy: give --output-dir DIR for many files");
    if (std::find(files.begin(), files.end(), "-") != files.end())
        return UsageError(usage, options, "- reads standard input as the one FILE only");
    if (const std::string problem = SettleBatchOptions(batch, files); !problem.empty())
        return UsageError(usage, options, problem);
    if (!batch.resume.empty() && !options.json)
        return UsageError(usage, options, "--resume reads an earlier --json output: give --json too");
    if (!outputDir.empty() && options.dryRun)
        return UsageError(usage, options, "--output-dir says where copies go, and --dry-run writes none");
    if (!outputDir.empty() && !IsFolder(outputDir) && mkdir(outputDir.c_str(), 0777) != 0) {
        usage.Say("cannot make " + outputDir + ": " + std::strerror(errno));
        return EXIT_FAILED;
    }

    CResumeLog done;
    std::string problem;
    if (!batch.resume.empty() && !done.Read(batch.resume, problem)) {
        usage.Say("--resume: " + problem);
        return EXIT_FAILED;
    }
    const FileList list = CollectFiles(batch.list);
    for (const std::string& folder : list.problems)
        usage.Say(folder);
    // Every input of the run, by its inode: no copy goes over one.
    std::set<std::pair<dev_t, ino_t>> inputs;
    for (const BatchFile& file : list.files) {
        struct stat st {};
        if (stat(file.path.c_str(), &st) == 0)
            inputs.insert({st.st_dev, st.st_ino});
    }
    CRunSummary summary;
    std::vector<size_t> work;
    for (size_t i = 0; i < list.files.size(); ++i) {
        if (!batch.resume.empty() && done.Holds(list.files[i].path))
            summary.AddResumed();
        else
            work.push_back(i);
    }
    // In text each file's lines come under its name, as kivrel-dump heads its trees.
    const bool headers = !options.json && list.files.size() > 1;
    const auto repair = [&](size_t n) {
        const BatchFile& file = list.files[work[n]];
        Options one = options;
        one.file = file.path;
        one.modified = ModificationTime(file.path);
        one.out = options.dryRun ? std::string() : CopyPlace(file, outputDir);
        CReport report(options.json);
        if (headers)
            std::fprintf(stderr, "==> %s <==\n", PrintableName(file.path).c_str());
        JobResult result;
        struct stat st {};
        std::string error;
        if (!one.out.empty() && stat(one.out.c_str(), &st) == 0 && inputs.count({st.st_dev, st.st_ino})) {
            RepairSummary failed;
            failed.file = one.file;
            result.status = Failed(report, failed, one.out + ": a file of this run: not written over");
        } else if (!outputDir.empty() && !MakeFolders(outputDir, one.out, error)) {
            RepairSummary failed;
            failed.file = one.file;
            result.status = Failed(report, failed, error);
        } else {
            result.status = RepairGuarded(one, closed, report);
        }
        std::fflush(stdout);
        std::fflush(stderr);
        result.extra = result.status == 0 ? "sound" : result.status == EXIT_CHANGED ? "repaired" : "failed";
        return result;
    };
    int worst = list.problems.empty() ? 0 : EXIT_FAILED;
    const auto emit = [&](size_t, const JobResult& result, const JobOutput* output) {
        if (output) {
            std::fwrite(output->out.data(), 1, output->out.size(), stdout);
            std::fflush(stdout);
            std::fwrite(output->err.data(), 1, output->err.size(), stderr);
        }
        summary.AddFile(result.extra.empty() ? std::string("failed") : result.extra);
        worst = std::max(worst, result.status);
    };
    const auto flush = [] {
        std::fflush(stdout);
        std::fflush(stderr);
    };
    if (!CJobs::Run(work.size(), batch.jobs, repair, emit, flush, problem)) {
        usage.Say(problem);
        return EXIT_FAILED;
    }
    if (options.json) {
        const std::string line = summary.Json(REPAIR_FORMAT_VERSION, "") + "\n";
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "kivrel-repair: cannot write the report\n");
            return EXIT_FAILED;
        }
    } else {
        std::fprintf(stderr, "%s\n", summary.Text("kivrel-repair", "").c_str());
    }
    return worst;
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
    app.add_option("--root", options.root, "Repair the N-th 3DS root found in FILE (the report numbers them)")
        ->type_name("N")
        ->check(CLI::Range(1, 1 << 30));
    CLI::Option* outOption =
        app.add_option("-o", options.out, "Where the copy goes; - for the standard output")->type_name("OUT");
    std::vector<std::string> files;
    CLI::Option* fileOption =
        app.add_option("FILE", files, "The 3DS files to repair; - reads standard input, as the one FILE")->type_name("");
    BatchOptions batch;
    AddBatchOptions(app, batch, "Repair", "an earlier --json output");
    std::string outputDir;
    app.add_option("--output-dir", outputDir,
                   "Write each copy under DIR, at its path below the folder it was found in (or its name)")
        ->type_name("DIR");
    app.set_version_flag("--version", "kivrel-repair " KIVREL_VERSION);
    app.footer("Without -o the copy goes to FILE's name with .repaired before its .3ds ending (standard\n"
               "output for a FILE of -), and a sound FILE gets none. FILE is never written.\n"
               "Exit status: 0 when FILE is sound (a copy is FILE byte for byte), 1 when changes were\n"
               "made (or, with --dry-run, would be), 2 for a usage error, a FILE that cannot be read or\n"
               "holds no 3DS root, an OUT or a report that cannot be written, or a run that memory or\n"
               "open descriptors ran out for.");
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
    if (files.empty() && batch.list.lists.empty())
        return UsageError(report, options, "FILE is required");
    options.outGiven = outOption->count() > 0;
    if (files.size() != 1 || batch.Asked() || !outputDir.empty()) {
        if (options.root != 1)
            return UsageError(report, options, "--root picks a root of the one FILE");
        return RepairMany(options, files, batch, outputDir, closed);
    }
    options.file = files[0];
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
    return RepairGuarded(options, closed, report);
}
