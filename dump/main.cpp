// kivrel-dump: walks each file with the same reader as the window and prints each line as the
// reader finds it, as text or as JSON.
#include "dump/OutputBuffer.h"
#include "dump/Printers.h"
#include "dump/ValuePrinter.h"
#include "reader/ChunkReader.h"
#include "text/Escape.h"
#include "text/StandardDescriptors.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int EXIT_DAMAGED = 1;
constexpr int EXIT_USAGE = 2;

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

// Walks one file into the printer, through watch when there is one; true when it has a
// diagnostic line. Each input is closed when its tree is done.
bool DumpFile(const std::string& file, CDumpSink& printer, CRepairableWatch* watch, StandardInput& input,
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
    return printer.IsDamaged();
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
    app.add_flag("--values", options.values,
                 "Under each chunk whose payload is known, its decoded values; in text N elements of each "
                 "array (8 without N, all with =all)")
        ->type_name("[=N|=all]");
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
        return PrintAnswer(app.help(), closed);
    } catch (const CLI::CallForVersion& version) {
        return PrintAnswer(std::string(version.what()) + "\n", closed);
    } catch (const CLI::ParseError& error) {
        return UsageError(error.what());
    }
    if (files.empty())
        return UsageError("FILE is required");
    if (options.json && options.jsonLines)
        return UsageError("--json and --json-lines exclude each other");
    uint32_t limit = 0;
    if (!options.values.empty() && !ValuesLimit(options.values, limit))
        return UsageError("--values takes a number of elements or all, not '" + options.values + "'");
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

    COutputBuffer out(STDOUT_FILENO);
    StandardInput input;
    input.closed = closed.in;
    bool damaged = false;
    // A person who reads the tree on a terminal and finds damage learns what mends it; a
    // machine reading JSON, or a script asking with -q, does not.
    const bool hint = !options.quiet && !options.json && !options.jsonLines && !closed.err && isatty(STDERR_FILENO);
    std::vector<std::string> repairable;
    const bool headers = files.size() > 1 && !options.withFilename;
    for (const std::string& file : files) {
        const std::string shown = file == "-" ? std::string("standard input") : PrintableName(file);
        if (options.quiet) {
            CQuietSink sink;
            damaged |= DumpFile(file, sink, nullptr, input, out);
        } else if (options.json || options.jsonLines) {
            CJsonPrinter printer(out, file, options.json ? CJsonPrinter::OBJECT_PER_FILE : CJsonPrinter::LINE_PER_ITEM);
            if (!options.values.empty())
                printer.SetValues();
            damaged |= DumpFile(file, printer, nullptr, input, out);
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
            damaged |= DumpFile(file, printer, hint ? &watch : nullptr, input, out);
            if (watch.SawRepairable())
                repairable.push_back(file);
            if (headers)
                out.EndLine();
        }
        out.Flush();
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
    return damaged ? EXIT_DAMAGED : 0;
}
