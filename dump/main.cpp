// kivrel-dump: walks each file with the same reader as the window and prints each line as the
// reader finds it, as text or as JSON.
#include "batch/BatchOptions.h"
#include "batch/ResumeLog.h"
#include "batch/RunSummary.h"
#include "text/OutputBuffer.h"
#include "dump/Printers.h"
#include "dump/ScenePrinter.h"
#include "dump/ValuePrinter.h"
#include "reader/ChunkReader.h"
#include "scene/SceneBuilder.h"
#include "scene/TextureSearch.h"
#include "text/Escape.h"
#include "text/SchemaVersions.h"
#include "text/StandardDescriptors.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int EXIT_DAMAGED = 1;
constexpr int EXIT_USAGE = 2;
// A file that cannot be opened or read, as kivrel-check and kivrel-repair answer for one.
constexpr int EXIT_UNREADABLE = 2;

// Hands every line on to the printer and notes whether one says that the file is damaged in a
// way kivrel-repair mends: a chunk that does not fit where it stands, a file cut short, bytes
// after the root. Only a text run whose standard error is a terminal uses it, for its closing
// hint; no other run pays for the extra call.
class CRepairableWatch final : public CChunkSink {
public:
    explicit CRepairableWatch(CChunkSink& sink) : m_sink(sink) {}
    bool SawRepairable() const { return m_repairable; }

    void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) override
    {
        m_sink.AddChunk(depth, label, chunk);
        Follow();
    }
    void AddPlainLeaf(int depth, std::string_view label, const ChunkFacts& chunk) override
    {
        m_sink.AddPlainLeaf(depth, label, chunk);
        Follow();
    }
    void EndChunk(int depth) override
    {
        m_sink.EndChunk(depth);
        Follow();
    }
    void AddDetail(int depth, std::string_view text, const PayloadFacts& payload) override
    {
        m_sink.AddDetail(depth, text, payload);
        Follow();
    }
    void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) override
    {
        m_repairable |= facts.cause == CAUSE_STRUCTURE || facts.cause == CAUSE_FILE_END || facts.cause == CAUSE_TRAILING;
        m_sink.AddDiagnostic(depth, text, facts);
        Follow();
    }
    void End(LONGLONG size) override { m_sink.End(size); }
    bool WantsBodies() const override { return m_sink.WantsBodies(); }
    void AddBody(int depth, const ChunkFacts& chunk, CBodyReader& body) override
    {
        m_sink.AddBody(depth, chunk, body);
        Follow();
    }
    void AddFaultyBody(int depth, const DiagnosticFacts& facts, CBodyReader& body) override
    {
        m_sink.AddFaultyBody(depth, facts, body);
        Follow();
    }
    bool WantsLabels() const override { return m_sink.WantsLabels(); }
    bool WritesChunkLabels() const override { return m_sink.WritesChunkLabels(); }

private:
    // The printer's refusal (its output failed) is this sink's: the walk asks this one.
    void Follow()
    {
        if (m_sink.IsRefused())
            Refuse(m_sink.GetRefusal());
    }

    CChunkSink& m_sink;
    bool m_repairable = false;
};

// A name as a shell command takes it: as it is where it holds only characters no shell treats
// specially, else in single quotes; then escaped for the terminal as every name is.
std::string ShellWord(const std::string& name)
{
    bool plain = !name.empty() && name[0] != '-';
    for (unsigned char c : name)
        plain &= std::isalnum(c) || std::strchr("._/+-,:@%", c) != nullptr || c >= 0x80;
    if (plain)
        return PrintableName(name);
    std::string quoted = "'";
    for (char c : name)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return PrintableName(quoted + "'");
}

// Prints what was asked for (help, version) and answers 0, or 2 when it cannot be written.
int PrintAnswer(const std::string& text, const ClosedAtStart& closed)
{
    if (closed.out) {
        std::fprintf(stderr, "kivrel-dump: cannot write the output: standard output is closed\n");
        return EXIT_USAGE;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : EXIT_USAGE;
}

// The message may repeat arguments as they were typed (CLI11's do): each of its lines is
// escaped as file names are, so that no control character of an argument reaches the terminal.
int UsageError(std::string_view message)
{
    std::fprintf(stderr, "kivrel-dump: %s\nTry 'kivrel-dump --help' for more information.\n",
                 PrintableLines(message).c_str());
    return EXIT_USAGE;
}

struct Options {
    bool json = false;
    bool jsonLines = false;
    bool quiet = false;
    bool withFilename = false;
    // --values[=N]: as given; "true" when given without N.
    std::string values;
    bool scene = false;
    std::vector<std::string> texturePath;
};

// The elements of each array that --values shows in text: N, "all", or 8 when no N is given.
bool ValuesLimit(const std::string& text, uint32_t& limit)
{
    if (text == "true") {
        limit = 8;
        return true;
    }
    if (text == "all") {
        limit = CTextValuePrinter::ALL;
        return true;
    }
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    limit = static_cast<uint32_t>(std::stoul(text));
    return true;
}

// What became of standard input: read once by a `-`, a later one finds nothing left.
struct StandardInput {
    bool closed = false;  // it was closed when the program started
    bool read = false;
};

void FlushOutput(void* out)
{
    static_cast<COutputBuffer*>(out)->Flush();
}

// Walks one file into the printer, through watch when there is one: 0 for a file without a
// diagnostic line, 1 for one with, 2 for a file that could not be opened or read. Each input is
// closed when its tree is done.
int DumpFile(const std::string& file, CDumpSink& printer, CRepairableWatch* watch, StandardInput& input,
              COutputBuffer& out)
{
    CChunkReader reader;
    CChunkSink& sink = watch ? static_cast<CChunkSink&>(*watch) : printer;
    if (file != "-") {
        reader.Load(file.c_str(), sink);
    } else if (input.closed || input.read) {
        const char* reason = input.closed ? std::strerror(EBADF) : "standard input was already read";
        printer.AddDiagnostic(0, CChunkReader::NOT_FOUND, DiagnosticFacts{DiagnosticFacts::NO_OFFSET, reason, CAUSE_OPEN});
        printer.End(-1);
    } else {
        input.read = true;
        CFileStream stream;
        // While a pipe has nothing more yet, the lines so far go out: a pipeline sees them at once.
        stream.SetWaitHandler(FlushOutput, &out);
        stream.OpenDescriptor(STDIN_FILENO);
        reader.Load(stream, sink);
    }
    if (!printer.GetOpenError().empty())
        std::fprintf(stderr, "kivrel-dump: %s: %s\n", PrintableName(file).c_str(), printer.GetOpenError().c_str());
    if (printer.SawReadError())
        std::fprintf(stderr, "kivrel-dump: %s: read error: %s\n", PrintableName(file).c_str(),
                     printer.GetReadError().c_str());
    if (!printer.GetOpenError().empty() || printer.SawReadError())
        return EXIT_UNREADABLE;
    return printer.IsDamaged() ? EXIT_DAMAGED : 0;
}

// --scene: builds the file's scene in one walk and prints it; the status as DumpFile's. A map's
// file is looked for beside FILE (not for standard input, which lies nowhere) and then in the
// texture path.
int DumpScene(const std::string& file, const Options& options, StandardInput& input, COutputBuffer& out)
{
    Scene scene;
    scene.file = file;
    CSceneBuilder builder(scene, file == "-" ? std::string() : FolderOf(file), options.texturePath);
    CChunkReader reader;
    if (file != "-") {
        reader.Load(file.c_str(), builder);
    } else if (input.closed || input.read) {
        const char* reason = input.closed ? std::strerror(EBADF) : "standard input was already read";
        builder.AddDiagnostic(0, CChunkReader::NOT_FOUND, DiagnosticFacts{DiagnosticFacts::NO_OFFSET, reason, CAUSE_OPEN});
        builder.End(-1);
    } else {
        input.read = true;
        CFileStream stream;
        stream.OpenDescriptor(STDIN_FILENO);
        reader.Load(stream, builder);
    }
    if (!scene.openError.empty())
        std::fprintf(stderr, "kivrel-dump: %s: %s\n", PrintableName(file).c_str(), scene.openError.c_str());
    if (!scene.readError.empty())
        std::fprintf(stderr, "kivrel-dump: %s: read error: %s\n", PrintableName(file).c_str(), scene.readError.c_str());
    if (options.json || options.jsonLines)
        PrintSceneJson(out, scene, options.json ? SCENE_JSON_OBJECT : SCENE_JSON_LINES);
    else if (!options.quiet)
        PrintSceneText(out, scene);
    if (!scene.openError.empty() || !scene.readError.empty())
        return EXIT_UNREADABLE;
    return scene.damaged ? EXIT_DAMAGED : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const ClosedAtStart closed = FillClosedDescriptors();
    CLI::App app{"Prints the chunk tree of 3DS files, as Kivrel shows it, as text or JSON.",
                 "kivrel-dump"};
    Options options;
    std::vector<std::string> files;
    app.add_flag("--json", options.json, "One JSON object per FILE, each on one line");
    app.add_flag("--json-lines", options.jsonLines, "One JSON object per item, each on one line (JSON Lines)");
    app.add_flag("-q,--quiet", options.quiet, "Print nothing; the exit status alone answers");
    app.add_flag("-H,--with-filename", options.withFilename, "Start each text line with the FILE's name and a colon");
    BatchOptions batch;
    AddBatchOptions(app, batch, "Dump", "an earlier JSON output over many files");
    app.add_flag("--values", options.values,
                 "Under each chunk whose payload is known, its decoded values; in text N elements of each "
                 "array (8 without N, all with =all)")
        ->type_name("[=N|=all]");
    app.add_flag("--scene", options.scene,
                 "The scene the file makes, as readers build it: objects, materials and their maps found on "
                 "disk, lights, cameras, nodes placed at frame 0");
    app.add_option("--texture-path", options.texturePath,
                   "With --scene, a folder where maps are looked for after FILE's own; repeatable, searched in order")
        ->type_name("DIR")
        ->allow_extra_args(false);
    // FILE is checked after parsing, so that an unknown option is what gets reported first; the
    // help shows it as required all the same.
    CLI::Option* fileOption = app.add_option("FILE", files, "3DS files to read; - reads standard input")->type_name("");
    app.set_version_flag("--version", "kivrel-dump " KIVREL_VERSION);
    app.footer("Exit status: 0 when no file has a diagnostic line, 1 when any has (damaged, unknown\n"
               "format), 2 for a file that cannot be opened or read, a usage error or output that\n"
               "cannot be written; over many files, the worst of theirs.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        fileOption->required();
        return PrintAnswer(app.help(), closed);
    } catch (const CLI::CallForVersion& version) {
        return PrintAnswer(std::string(version.what()) + "\n", closed);
    } catch (const CLI::ParseError& error) {
        return UsageError(error.what());
    }
    if (files.empty() && batch.list.lists.empty())
        return UsageError("FILE is required");
    if (!batch.resume.empty() && !options.json && !options.jsonLines)
        return UsageError("--resume reads an earlier --json or --json-lines output: give the same option too");
    if (const std::string problem = SettleBatchOptions(batch, files); !problem.empty())
        return UsageError(problem);
    if (options.json && options.jsonLines)
        return UsageError("--json and --json-lines exclude each other");
    uint32_t limit = 0;
    if (!options.values.empty() && !ValuesLimit(options.values, limit))
        return UsageError("--values takes a number of elements or all, not '" + options.values + "'");
    if (options.scene && !options.values.empty())
        return UsageError("--scene and --values exclude each other");
    if (!options.texturePath.empty() && !options.scene)
        return UsageError("--texture-path goes with --scene");
    if (options.scene && options.withFilename)
        return UsageError("-H goes with the chunk tree only: the scene names its file");
    // Every JSON object names its file, so -H has nothing to add there: refused, not ignored.
    if (options.withFilename && (options.json || options.jsonLines))
        return UsageError("-H goes with the text form only: every JSON object names its file");

    // Output that would go nowhere is an output error; a quiet run writes none.
    if (closed.out && !options.quiet) {
        std::fprintf(stderr, "kivrel-dump: cannot write the output: standard output is closed\n");
        return EXIT_USAGE;
    }

    // Writing to a pipe whose reader has gone (| head) ends the process quietly.
    std::signal(SIGPIPE, SIG_DFL);

    CResumeLog done;
    std::string problem;
    if (!batch.resume.empty() && !done.Read(batch.resume, problem)) {
        std::fprintf(stderr, "kivrel-dump: --resume: %s\n", PrintableName(problem).c_str());
        return EXIT_USAGE;
    }
    const FileList list = CollectFiles(batch.list);
    for (const std::string& folder : list.problems)
        std::fprintf(stderr, "kivrel-dump: %s\n", PrintableName(folder).c_str());
    // A run over many files is one a later run may resume: each file's JSON carries its
    // modification time, and the run ends with its summary. One file's output stays as it was.
    const bool many = list.files.size() > 1 || !batch.resume.empty();
    COutputBuffer out(STDOUT_FILENO);
    // Standard input is read by the first `-` alone, whichever job takes it, and by none where a
    // list was read from it.
    size_t firstInput = SIZE_MAX;
    std::vector<size_t> work;
    CRunSummary summary;
    for (size_t i = 0; i < list.files.size(); ++i) {
        if (!batch.resume.empty() && list.files[i].path != "-" && done.Holds(list.files[i].path)) {
            summary.AddResumed();
            continue;
        }
        if (list.files[i].path == "-" && firstInput == SIZE_MAX && !list.readStandardInput)
            firstInput = i;
        work.push_back(i);
    }
    // A person who reads the tree on a terminal and finds damage learns what mends it; a
    // machine reading JSON, or a script asking with -q, does not.
    const bool hint = !options.quiet && !options.json && !options.jsonLines && !closed.err && isatty(STDERR_FILENO);
    std::vector<std::string> repairable;
    const bool headers = list.files.size() > 1 && !options.withFilename;
    const auto dump = [&](size_t n) {
        const std::string& file = list.files[work[n]].path;
        StandardInput input;
        input.closed = closed.in;
        input.read = work[n] != firstInput;
        const std::string shown = file == "-" ? std::string("standard input") : PrintableName(file);
        JobResult result;
        if (options.scene && !options.quiet) {
            if (headers && !options.json && !options.jsonLines) {
                out.Append("==> " + shown + " <==");
                out.EndLine();
            }
            result.status = DumpScene(file, options, input, out);
            if (headers && !options.json && !options.jsonLines)
                out.EndLine();
        } else if (options.quiet) {
            CQuietSink sink;
            result.status = DumpFile(file, sink, nullptr, input, out);
        } else if (options.json || options.jsonLines) {
            CJsonPrinter printer(out, file, options.json ? CJsonPrinter::OBJECT_PER_FILE : CJsonPrinter::LINE_PER_ITEM);
            if (!options.values.empty())
                printer.SetValues();
            if (many && file != "-")
                printer.SetModificationTime(ModificationTime(file));
            result.status = DumpFile(file, printer, nullptr, input, out);
        } else {
            if (headers) {
                out.Append("==> " + shown + " <==");
                out.EndLine();
            }
            CTextPrinter printer(out, options.withFilename ? (file == "-" ? std::string("-") : PrintableName(file)) + ":"
                                                           : std::string());
            if (!options.values.empty())
                printer.SetValues(limit);
            CRepairableWatch watch(printer);
            result.status = DumpFile(file, printer, hint ? &watch : nullptr, input, out);
            if (watch.SawRepairable())
                result.extra = "repairable";
            if (headers)
                out.EndLine();
        }
        out.Flush();
        const char* outcome = result.status == 0 ? "sound" : result.status == EXIT_DAMAGED ? "damaged" : "unreadable";
        result.extra = std::string(outcome) + "\n" + result.extra;
        return result;
    };
    int worst = list.problems.empty() ? 0 : EXIT_USAGE;
    const auto emit = [&](size_t n, const JobResult& result, const JobOutput* output) {
        PassOn(output, out);
        const size_t newline = result.extra.find('\n');
        summary.AddFile(newline == std::string::npos ? std::string("unreadable") : result.extra.substr(0, newline));
        if (newline != std::string::npos && result.extra.compare(newline + 1, std::string::npos, "repairable") == 0)
            repairable.push_back(list.files[work[n]].path);
        worst = std::max(worst, result.status);
    };
    if (!CJobs::Run(work.size(), batch.jobs, dump, emit, [&] { out.Flush(); }, problem)) {
        out.Flush();
        std::fprintf(stderr, "kivrel-dump: %s\n", problem.c_str());
        return EXIT_USAGE;
    }
    // What became of the files: for a machine the last JSON line; for a person reading the trees
    // on a terminal a line on standard error, which a script's standard error does not get.
    if (many && !options.quiet) {
        if (options.json || options.jsonLines) {
            out.Append(summary.Json(DUMP_FORMAT_VERSION, ""));
            out.EndLine();
        } else if (!closed.err && isatty(STDERR_FILENO)) {
            out.Flush();
            std::fprintf(stderr, "%s\n", summary.Text("kivrel-dump", "").c_str());
        }
    }
    if (!out.Flush()) {
        std::fprintf(stderr, "kivrel-dump: cannot write the output\n");
        return EXIT_USAGE;
    }
    if (repairable.size() == 1)
        std::fprintf(stderr, "kivrel-dump: hint: kivrel-repair %s writes a sound copy of the damaged file\n",
                     ShellWord(repairable[0]).c_str());
    else if (repairable.size() > 1)
        std::fprintf(stderr, "kivrel-dump: hint: kivrel-repair FILE writes a sound copy of a damaged FILE (%zu here)\n",
                     repairable.size());
    return worst;
}
