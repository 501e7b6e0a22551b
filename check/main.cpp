// kivrel-check: walks each file with the same reader as the window and the dump, decodes the
// payloads the checks need, and prints what readers of the file will trip on.
#include "batch/BatchOptions.h"
#include "batch/ResumeLog.h"
#include "batch/RunSummary.h"
#include "check/CheckPolicy.h"
#include "check/CheckSink.h"
#include "check/FindingPrinter.h"
#include "check/PolicyFile.h"
#include "text/Escape.h"
#include "text/OutputBuffer.h"
#include "text/SchemaVersions.h"
#include "text/StandardDescriptors.h"
#include "reader/ChunkReader.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <map>
#include <new>
#include <optional>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The order of the values matters: the run's status is the largest over its files, so 2
// (unreadable, or bad usage) outranks 1 (findings), which outranks 0.
constexpr int EXIT_FINDINGS = 1;
constexpr int EXIT_USAGE = 2;

// Each line of the message is escaped as file names are: CLI11 repeats arguments as typed.
int UsageError(std::string_view message)
{
    std::string shown;
    // The bound takes in start == size, so an empty message still makes one pass. With "a\nb" the
    // passes start at 0 and 2, then start becomes 4 and the loop ends; the line breaks stay
    // outside the escaping.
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
    // The text sits in stdio's buffer after fwrite, so only the flush shows whether it could be
    // written. Help that did not get out exits with 2, not 0.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : EXIT_USAGE;
}

std::string Folder(const std::string& file)
{
    // "a.3ds" gives ".", "/a.3ds" gives "/" and "maps/a.3ds" gives "maps". The slash at position 0
    // has its own case because cutting there would leave an empty name.
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : file.substr(0, slash);
}

// The arguments after the program's name as the option parser takes them, last first. "--ignore="
// gives --ignore its empty value (and so for the other lists): the parser would take the next
// argument for it instead.
std::vector<std::string> Arguments(int argc, char** argv)
{
    std::vector<std::string> args;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Once a bare "--" is met this stays false, so a later "--ignore=" is passed through
        // unchanged, as a file name.
        options &= arg != "--";
        if (options && (arg == "--ignore=" || arg == "--only=" || arg == "--severity=")) {
            // "--ignore=" becomes two arguments, "--ignore" and an empty string. They are pushed
            // in reading order and the reversal below covers both, so the empty value still
            // follows its option.
            args.push_back(arg.substr(0, arg.size() - 1));
            args.emplace_back();
        } else {
            args.push_back(arg);
        }
    }
    std::reverse(args.begin(), args.end());
    return args;
}

std::string CheckList()
{
    std::string list;
    for (const CheckInfo& info : g_checks) {
        char line[160];
        // An id of up to 24 characters and a level of up to 8 leave 122 bytes for the summary.
        // Past that, snprintf cuts the line and its newline goes too, so keep new summaries
        // shorter or enlarge the buffer.
        std::snprintf(line, sizeof line, "  %-24s %-8s %s\n", info.id, SeverityName(info.severity), info.summary);
        list += line;
    }
    return list;
}

// Counts the findings of each check that the run reports, for the run's summary.
class CCountingSink final : public CFindingSink {
public:
    // Both are held by reference, so the sink and the policy must outlive this object; in Check it
    // lives for one file, inside the scope of both.
    CCountingSink(CFindingSink& sink, const CCheckPolicy& policy) : m_sink(sink), m_policy(policy) {}
    void AddFinding(const Finding& finding) override
    {
        // The policy decides only what is counted. The finding is passed on either way, and the
        // printer, which holds the same policy, does its own choosing.
        if (m_policy.Reports(finding.check->check))
            ++m_counts[finding.check->id];
        m_sink.AddFinding(finding);
    }
    const std::map<std::string, unsigned long long>& Counts() const { return m_counts; }

private:
    CFindingSink& m_sink;
    const CCheckPolicy& m_policy;
    std::map<std::string, unsigned long long> m_counts;
};

// The command line's words on the rules, as the policy takes them; the first fault as a usage
// error says it, or empty.
std::string ReadWords(const std::vector<std::string>& only, const std::vector<std::string>& ignore,
                      const std::vector<std::string>& severity, PolicyWords& words)
{
    // All three options write into the same words. On a fault the lists read before it are already
    // in there, so the caller must drop words when a message comes back.
    for (const std::string& list : only) {
        if (std::string problem = words.AddOnly(list); !problem.empty())
            return "--only: " + problem;
    }
    // "--only=" alone reports nothing, which no one means: said rather than run.
    if (words.hasOnly && words.only.none())
        return "--only: name the checks to report";
    for (const std::string& list : ignore) {
        if (std::string problem = words.AddIgnored(list); !problem.empty())
            return "--ignore: " + problem;
    }
    for (const std::string& list : severity) {
        if (std::string problem = words.AddLevels(list); !problem.empty())
            return "--severity: " + problem;
    }
    return {};
}

} // namespace

int Check(int argc, char** argv)
{
    // This comes before anything is opened: a new descriptor takes the lowest free number, so with
    // standard output closed an input file could become descriptor 1. The answer is used further
    // down, at closed.out.
    const ClosedAtStart closed = FillClosedDescriptors();
    CLI::App app{"Checks 3DS files for what their readers will trip on: each finding with its place, "
                 "its severity and the check's id.",
                 "kivrel-check"};
    bool json = false;
    bool strict = false;
    std::vector<std::string> only;
    std::vector<std::string> ignore;
    std::vector<std::string> severity;
    std::string config;
    // Taken as text so that the whole argument can be checked below and refused in this program's
    // own words.
    std::string maxFindings;
    std::vector<std::string> texturePath;
    std::vector<std::string> files;
    app.add_flag("--json", json, "One JSON object per finding and a summary per FILE, each on one line (JSON Lines)");
    app.add_flag("--strict", strict, "Exit with 1 for a warning too");
    // A vector option would otherwise take every argument up to the next option: in "--only ID
    // a.3ds" the file would be read as a second list. One value per use keeps FILE apart, and the
    // option can still be repeated.
    app.add_option("--only", only, "Report the findings of these checks alone")
        ->allow_extra_args(false)
        ->type_name("ID[,ID...]");
    app.add_option("--ignore", ignore, "Drop the findings of these checks")->allow_extra_args(false)->type_name("ID[,ID...]");
    app.add_option("--severity", severity,
                   "Report a check's findings at another level: error, warning, info, hint, or off (dropped)")
        ->allow_extra_args(false)
        ->type_name("ID=LEVEL[,...]");
    // The option is kept because its count tells "not given" from a value given as empty, which
    // the string alone cannot.
    CLI::Option* maxFindingsOption =
        app.add_option("--max-findings", maxFindings,
                       "Show at most N findings of each FILE; the others are counted, and the report says it was cut")
            ->type_name("N");
    CLI::Option* configOption = app.add_option("--config", config,
                   "Read the policy (only, ignore, severity, max-findings, strict) from a TOML file first; "
                   "the options given here come after it")
        ->type_name("FILE");
    app.add_option("--texture-path", texturePath,
                   "A folder where map files are looked for after FILE's own; repeatable, searched in order")
        ->type_name("DIR")
        ->allow_extra_args(false);
    BatchOptions batch;
    AddBatchOptions(app, batch, "Check", "an earlier --json output");
    // Not marked as required, since the files may come from a list instead; the check after
    // parsing looks at both.
    CLI::Option* fileOption = app.add_option("FILE", files, "3DS files to check")->type_name("");
    app.set_version_flag("--version", "kivrel-check " KIVREL_VERSION);
    app.footer("Checks:\n" + CheckList() +
               "\nExit status: 0 when no file has an error (with --strict: nor a warning; an info or a hint\n"
               "never counts), 1 when one has, 2 for a usage error, a file that cannot be read or that\n"
               "memory ran out for, or output that cannot be written.");
    // Help and version requests are thrown as kinds of ParseError, so their handlers must stand
    // before the general one, or they would be reported as usage errors.
    try {
        app.parse(Arguments(argc, argv));
    } catch (const CLI::CallForHelp&) {
        // Set only for the help text, whose usage line then shows FILE without the brackets of an
        // optional argument. Parsing is over by now, so nothing is enforced by it.
        fileOption->required();
        return PrintAnswer(app.help());
    } catch (const CLI::CallForVersion& version) {
        return PrintAnswer(std::string(version.what()) + "\n");
    } catch (const CLI::ParseError& error) {
        return UsageError(error.what());
    }
    if (files.empty() && batch.list.lists.empty())
        return UsageError("FILE is required");
    if (!batch.resume.empty() && !json)
        return UsageError("--resume reads an earlier --json output: give --json too");
    if (const std::string problem = SettleBatchOptions(batch, files); !problem.empty())
        return UsageError(problem);
    // The policy file's words first, then the command line's over them.
    CCheckPolicy policy;
    if (configOption->count() > 0) {
        PolicyWords words;
        if (const std::string problem = ReadPolicyFile(config, words); !problem.empty())
            return UsageError("--config: " + problem);
        policy.Apply(words);
    }
    // A fresh object, apart from the policy file's words, so that it holds only what the command
    // line said when it is applied second.
    PolicyWords words;
    if (const std::string problem = ReadWords(only, ignore, severity, words); !problem.empty())
        return UsageError(problem);
    words.strict = strict;
    if (maxFindingsOption->count() > 0) {
        const char* end = maxFindings.data() + maxFindings.size();
        // The number must use up the whole argument: "12x" parses as 12 but stops at the x, short
        // of end, and is refused. So are "+5", which from_chars does not read, and a number too
        // large for the type.
        const auto [stop, fault] = std::from_chars(maxFindings.data(), end, words.maxFindings);
        if (maxFindings.empty() || fault != std::errc() || stop != end)
            return UsageError("--max-findings: '" + maxFindings + "' is not a count of 0 or more");
        // 0 is a valid limit, so the number alone cannot say whether a limit was given.
        words.hasMaxFindings = true;
    }
    policy.Apply(words);

    // Findings that would go nowhere are an output error.
    if (closed.out) {
        std::fprintf(stderr, "kivrel-check: cannot write the output: standard output is closed\n");
        return EXIT_USAGE;
    }
    CResumeLog done;
    std::string problem;
    if (!batch.resume.empty() && !done.Read(batch.resume, problem)) {
        std::fprintf(stderr, "kivrel-check: --resume: %s\n", PrintableName(problem).c_str());
        return EXIT_USAGE;
    }
    const FileList list = CollectFiles(batch.list);
    // A folder that could not be listed does not stop the run: the files that were found are still
    // checked, but worst starts at 2, so the exit status tells of it.
    for (const std::string& folder : list.problems)
        std::fprintf(stderr, "kivrel-check: %s\n", PrintableName(folder).c_str());
    // The parent may have left SIGPIPE ignored. With the default action the run ends as soon as a
    // reader such as head closes the pipe, rather than checking on for nobody.
    std::signal(SIGPIPE, SIG_DFL);
    COutputBuffer out(STDOUT_FILENO);
    CFindingPrinter printer(out, json, policy);
    CRunSummary summary;
    int worst = list.problems.empty() ? 0 : EXIT_USAGE;
    // Indices into list.files of the files still to check. Of five files with 0 and 2 already done
    // this is {1, 3, 4}, so job 1 is file 3: a job number must go through work to reach its path.
    std::vector<size_t> work;
    for (size_t i = 0; i < list.files.size(); ++i) {
        if (!batch.resume.empty() && done.Holds(list.files[i].path))
            summary.AddResumed();
        else
            work.push_back(i);
    }
    // One file's check: its findings and summary on the output, its status and counts back.
    const auto check = [&](size_t n) {
        // The job leaves summary and worst alone. What they need travels in the JobResult and is
        // added by emit.
        const std::string& file = list.files[work[n]].path;
        printer.BeginFile(file);
        CCountingSink counting(printer, policy);
        std::string error;
        LONGLONG size = -1;
        // Kept past the walk for the scene it built, which the JSON summary's info is read from.
        std::optional<CCheckSink> checks;
        try {
            // Built inside the try so that memory running out in the constructor is caught as
            // well.
            checks.emplace(counting, Folder(file), texturePath);
            checks->SetInputPath(file);
            CChunkReader reader;
            reader.Load(file.c_str(), *checks);
            error = checks->GetReadError();
            size = checks->GetFileSize();
        } catch (const std::bad_alloc&) {
            // What the checks held of this file is given back: the file is said to be unchecked,
            // and the next one is checked.
            checks.reset();
            error = "out of memory";
        }
        JobResult result;
        if (!error.empty()) {
            // Findings printed before the failure go out first, so that the message on standard
            // error comes after them.
            out.Flush();
            std::fprintf(stderr, "kivrel-check: %s: %s\n", PrintableName(file).c_str(), error.c_str());
            printer.EndFile(-1, -1);
            result.status = EXIT_USAGE;
        } else {
            // checks holds a value here: the one path that resets it also sets error, and that
            // leads to the other branch.
            printer.EndFile(size, ModificationTime(file), checks->GetScene());
            result.status = printer.Fails() ? EXIT_FINDINGS : 0;
        }
        // The status is looked at first because a file may have had errors counted before its
        // reading failed; it is still "unreadable".
        const char* outcome = result.status == EXIT_USAGE ? "unreadable"
                              : printer.Errors() > 0      ? "with errors"
                              : printer.Warnings() > 0    ? "with warnings"
                                                          : "clean";
        // The first line is the outcome and the rest the counts by check, in the form AddCounts
        // reads back. emit splits at the first newline, so an outcome must not contain one.
        result.extra = std::string(outcome) + "\n" + CRunSummary::Counts(counting.Counts());
        out.Flush();
        return result;
    };
    const auto emit = [&](size_t, const JobResult& result, const JobOutput* output) {
        PassOn(output, out);
        const size_t newline = result.extra.find('\n');
        // check always writes a newline into extra, so a result without one did not come from a
        // check that reached its end. The file counts as unreadable and adds no counts.
        summary.AddFile(newline == std::string::npos ? std::string("unreadable") : result.extra.substr(0, newline));
        if (newline != std::string::npos)
            summary.AddCounts(result.extra.substr(newline + 1));
        // Files ending with 0, 2 and 1 give 2, whatever order they arrive in.
        worst = std::max(worst, result.status);
    };
    if (!CJobs::Run(work.size(), batch.jobs, check, emit, [&] { out.Flush(); }, problem)) {
        out.Flush();
        std::fprintf(stderr, "kivrel-check: %s\n", problem.c_str());
        return EXIT_USAGE;
    }
    // A run over many files ends with what it found in all of them.
    if (list.files.size() > 1) {
        if (json) {
            out.Append(summary.Json(CHECK_FORMAT_VERSION, "findings"));
            out.EndLine();
        } else {
            // The text form goes to standard error, leaving only the report on standard output;
            // the flush keeps it after the last file's findings. The JSON form is one more line of
            // the output itself.
            out.Flush();
            std::fprintf(stderr, "%s\n", summary.Text("kivrel-check", "findings").c_str());
        }
    }
    // A failed write replaces even a status of 0 or 1, which would tell the caller that the report
    // was delivered.
    if (!out.Flush()) {
        std::fprintf(stderr, "kivrel-check: cannot write the output\n");
        return EXIT_USAGE;
    }
    return worst;
}

int main(int argc, char** argv)
{
    // Memory running out during one file's walk is handled in its job; this catches it elsewhere,
    // such as while options are read or files collected.
    try {
        return Check(argc, argv);
    } catch (const std::bad_alloc&) {
        // A static array and a bare write need no allocation, which could fail again here. The
        // size less one leaves out the terminating null.
        static const char message[] = "kivrel-check: out of memory\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
        return EXIT_USAGE;
    }
}
