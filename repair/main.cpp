// kivrel-repair: walks FILE with the same reader as kivrel-dump and the window and writes a
// sound copy of it, reporting every change.
#include "reader/ChunkReader.h"
#include "repair/CopyWriter.h"
#include "repair/OutputFile.h"
#include "repair/RepairReport.h"
#include "repair/RepairSink.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int EXIT_CHANGED = 1;
constexpr int EXIT_FAILED = 2;

int PrintAnswer(const std::string& text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : EXIT_FAILED;
}

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "kivrel-repair: %s\nTry 'kivrel-repair --help' for more information.\n", message.c_str());
    return EXIT_FAILED;
}

int Failure(const std::string& message)
{
    std::fprintf(stderr, "kivrel-repair: %s\n", message.c_str());
    return EXIT_FAILED;
}

// A name as it may be shown in one line: control characters as \xNN.
std::string Shown(const std::string& name)
{
    if (name == "-")
        return "standard input";
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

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

// Standard input as a path both streams can open: itself when it is a regular file, else
// spooled into an unnamed temporary file, since the walk and the copy seek. Empty, with error
// set, when that fails.
std::string StandardInputPath(std::string& error)
{
    struct stat st;
    if (fstat(STDIN_FILENO, &st) != 0) {
        error = std::strerror(errno);
        return {};
    }
    if (S_ISREG(st.st_mode))
        return "/proc/self/fd/0";
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && *tmp ? tmp : "/tmp";
    int spool = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (spool < 0) {
        std::string name = folder + "/kivrel-repair-stdin-XXXXXX";
        spool = mkostemp(name.data(), O_CLOEXEC);
        if (spool >= 0)
            unlink(name.c_str());
    }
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
    // Left open for the rest of the run: the streams open it by its descriptor's path.
    return "/proc/self/fd/" + std::to_string(spool);
}

class CTextReport : public CRepairReport {
public:
    void Add(const RepairNote& note) override
    {
        const std::string line = FormatNote(note) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
};

class CJsonReport : public CRepairReport {
public:
    void Add(const RepairNote& note) override
    {
        const std::string line = FormatNoteJson(note) + "\n";
        m_failed |= std::fwrite(line.data(), 1, line.size(), stdout) != line.size();
    }
    bool Failed() const { return m_failed; }

private:
    bool m_failed = false;
};

struct Options {
    bool dryRun = false;
    bool json = false;
    bool force = false;
    std::string out;
    std::string file;
};

// The closing line of --json: what became of FILE.
void PrintSummary(const Options& options, const CRepairSink& sink, int status, LONGLONG size, LONGLONG copySize,
                  const std::string& failure)
{
    std::string line = "{\"kind\": \"summary\", \"file\": ";
    AppendJsonString(line, options.file);
    if (!options.dryRun && !options.out.empty() && status != EXIT_FAILED) {
        line += ", \"out\": ";
        AppendJsonString(line, options.out);
    }
    line += ", \"status\": " + std::to_string(status);
    line += ", \"changes\": " + std::to_string(sink.GetChanges());
    line += ", \"warnings\": " + std::to_string(sink.GetWarnings());
    if (size >= 0)
        line += ", \"size\": " + std::to_string(size);
    if (copySize >= 0)
        line += ", \"copy_size\": " + std::to_string(copySize);
    if (!failure.empty()) {
        line += ", \"error\": ";
        AppendJsonString(line, failure);
    }
    line += "}\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Writes a sound copy of a damaged 3DS file, reporting every change.", "kivrel-repair"};
    Options options;
    bool outGiven = false;
    app.add_flag("-n,--dry-run", options.dryRun, "Read and report, and write nothing");
    app.add_flag("--json", options.json, "The report as JSON Lines on the standard output");
    app.add_flag("-f,--force", options.force, "Replace OUT when it exists");
    CLI::Option* outOption =
        app.add_option("-o", options.out, "Where the copy goes; - for the standard output")->type_name("OUT");
    CLI::Option* fileOption = app.add_option("FILE", options.file, "The 3DS file to repair; - reads standard input")->type_name("");
    app.set_version_flag("--version", "kivrel-repair " KIVREL_VERSION);
    app.footer("Without -o the copy goes to FILE's name with .repaired before its .3ds ending (standard\n"
               "output for a FILE of -). FILE is never written.\n"
               "Exit status: 0 when FILE is sound (the copy is FILE byte for byte), 1 when changes were\n"
               "made (or, with --dry-run, would be), 2 for a usage error, a FILE that cannot be read or\n"
               "holds no 3DS root, or an OUT that cannot be written.");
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
    if (options.file.empty())
        return UsageError("FILE is required");
    outGiven = outOption->count() > 0;
    if (!outGiven && !options.dryRun)
        options.out = options.file == "-" ? std::string("-") : DefaultOut(options.file);
    if (options.dryRun)
        options.out.clear();
    if (options.out.empty() && !options.dryRun)
        return UsageError("-o needs a file name, or - for the standard output");
    if (options.json && options.out == "-")
        return UsageError("--json prints the report on the standard output, so the copy cannot go there too");
    if (options.out == "-" && isatty(STDOUT_FILENO))
        return UsageError("the copy is not written to a terminal; redirect the standard output or give -o OUT");

    COutputFile::InstallSignalHandlers();

    std::string error;
    const std::string path = options.file == "-" ? StandardInputPath(error) : options.file;
    if (path.empty())
        return Failure(Shown(options.file) + ": " + error);
    CFileStream input;
    if (!input.Open(path.c_str())) {
        const int why = input.GetError();
        return Failure(Shown(options.file) + ": " + (why > 0 ? std::strerror(why) : "Not a regular file"));
    }
    struct stat in;
    if (stat(path.c_str(), &in) != 0)
        return Failure(Shown(options.file) + ": " + std::strerror(errno));

    // OUT is never FILE, whatever name leads to it.
    if (!options.out.empty()) {
        struct stat st;
        const bool exists = options.out == "-" ? fstat(STDOUT_FILENO, &st) == 0 : stat(options.out.c_str(), &st) == 0;
        if (exists && st.st_dev == in.st_dev && st.st_ino == in.st_ino)
            return Failure(Shown(options.out) + " is " + Shown(options.file) + ": FILE is never written");
        if (exists && options.out != "-" && !options.force)
            return Failure(Shown(options.out) + " exists (--force replaces it)");
        if (exists && options.out != "-" && S_ISDIR(st.st_mode))
            return Failure(Shown(options.out) + ": Is a directory");
    }

    COutputFile output;
    CCopyWriter writer;
    if (!options.out.empty()) {
        if (!output.Create(options.out))
            return Failure(output.GetError());
        writer.Attach(output.GetDescriptor());
    }
    CTextReport text;
    CJsonReport json;
    CRepairReport& report = options.json ? static_cast<CRepairReport&>(json) : text;
    const LONGLONG size = input.GetLength();
    CRepairSink sink(size, writer, report);
    CChunkReader().Load(input, sink);

    int status = 0;
    std::string failure;
    switch (sink.GetOutcome()) {
    case CRepairSink::NO_ROOT:
    case CRepairSink::UNREADABLE:
        failure = Shown(options.file) + ": " + sink.GetFailure();
        status = EXIT_FAILED;
        break;
    case CRepairSink::REPAIRED:
        status = EXIT_CHANGED;
        break;
    case CRepairSink::SOUND:
        break;
    }
    const LONGLONG copySize = status == EXIT_FAILED ? -1 : writer.Tell();
    if (status != EXIT_FAILED && !options.out.empty() && !output.Commit(options.force)) {
        failure = output.GetError();
        status = EXIT_FAILED;
    }
    if (status == EXIT_FAILED)
        output.Discard();
    if (options.json) {
        PrintSummary(options, sink, status, size, status == EXIT_FAILED ? -1 : copySize, failure);
        if (std::fflush(stdout) != 0 || json.Failed()) {
            if (status != EXIT_FAILED)
                std::fprintf(stderr, "kivrel-repair: cannot write the report\n");
            return EXIT_FAILED;
        }
    }
    if (!failure.empty())
        return Failure(failure);
    if (!options.json && status == EXIT_CHANGED) {
        const std::string where = options.dryRun ? std::string("nothing written (--dry-run)")
                                                 : "the copy is in " + (options.out == "-" ? std::string("the standard output") : Shown(options.out));
        std::fprintf(stderr, "kivrel-repair: %s: %d change%s, %d warning%s; %s\n", Shown(options.file).c_str(),
                     sink.GetChanges(), sink.GetChanges() == 1 ? "" : "s", sink.GetWarnings(),
                     sink.GetWarnings() == 1 ? "" : "s", where.c_str());
    }
    return status;
}
