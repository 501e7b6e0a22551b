// The commands over many small files: kivrel-check, kivrel-dump and kivrel-repair with -r over a
// folder of FILES copies of a few small generated scenes (100,000 by default, 200 a folder), each
// with one job and with one a core (-j 1, -j 0), against the reading floor: `cat` of the same
// files with as many processes as cores (find's walk of the folder, then xargs -P). The runs are
// taken in turn, round after round, so that what the machine's other work does falls on all of
// them; the ratios are taken within each round, and their medians printed. First it checks that
// each command's output with -j 0 is that of -j 1 byte for byte, and exits 1 where it is not.
// The folder is made in $TMPDIR (or /tmp) and removed at the end.
#include "bench/BenchFiles.h"
#include "bench/Measure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned FILES_PER_FOLDER = 200;

struct Command {
    const char* name;
    std::vector<std::string> options;  // before -r, -j and the folder
};

const Command g_commands[] = {
    {"kivrel-check --json", {KIVREL_CHECK_PATH, "--json"}},
    {"kivrel-dump --json", {KIVREL_DUMP_PATH, "--json"}},
    {"kivrel-repair --dry-run --json", {KIVREL_REPAIR_PATH, "--dry-run", "--json"}},
};
constexpr size_t COMMANDS = sizeof g_commands / sizeof g_commands[0];

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// A few small scenes of the sizes real models have, from one object of 8 vertices to six of 24
// and one of 300: 0.9 to 11 KB.
std::vector<std::string> Models()
{
    return {bench::SmallScene(1, 8, 1),  bench::SmallScene(3, 40, 2),  bench::SmallScene(2, 100, 3),
            bench::SmallScene(6, 24, 4), bench::SmallScene(1, 200, 1), bench::SmallScene(4, 30, 2),
            bench::SmallScene(1, 300, 2), bench::SmallScene(1, 40, 3), bench::SmallScene(2, 60, 5)};
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || close(fd) != 0)
        throw std::runtime_error("cannot write " + path);
}

// The tree: TOP/tree/dNNN/mNNN.3ds, the models in turn. Returns the bytes written.
uint64_t WriteTree(const std::string& tree, unsigned files)
{
    const std::vector<std::string> models = Models();
    if (mkdir(tree.c_str(), 0755) != 0)
        throw std::runtime_error("cannot make " + tree);
    uint64_t bytes = 0;
    for (unsigned i = 0; i < files; ++i) {
        char folder[32], name[32];
        std::snprintf(folder, sizeof folder, "/d%04u", i / FILES_PER_FOLDER);
        std::snprintf(name, sizeof name, "/m%03u.3ds", i % FILES_PER_FOLDER);
        if (i % FILES_PER_FOLDER == 0 && mkdir((tree + folder).c_str(), 0755) != 0)
            throw std::runtime_error("cannot make " + tree + folder);
        const std::string& model = models[i % models.size()];
        WriteFile(tree + folder + name, model);
        bytes += model.size();
    }
    return bytes;
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*)
{
    return remove(path);
}

// Removes the folder whatever happens to the benchmark, short of its being killed.
struct TemporaryFolder {
    std::string path;
    TemporaryFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivrel-batch-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder like " + pattern);
        path = pattern;
    }
    ~TemporaryFolder() { nftw(path.c_str(), RemoveEntry, 64, FTW_DEPTH | FTW_PHYS); }
};

std::vector<std::string> Run(const Command& command, const char* jobs, const std::string& tree)
{
    std::vector<std::string> argv = command.options;
    argv.insert(argv.end(), {"-r", "-j", jobs, tree});
    return argv;
}

// The exit status of argv with its standard output into file.
int RunInto(const std::vector<std::string>& argv, const std::string& file)
{
    std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$@\" >\"$0\"", file};
    shell.insert(shell.end(), argv.begin(), argv.end());
    return bench::RunProcess(shell).status;
}

bool SameBytes(const std::string& a, const std::string& b)
{
    return bench::RunProcess({"/usr/bin/cmp", "-s", a, b}).status == 0;
}

// A whole run's wall time, or a throw where it failed (status 2 and more: the commands give 0 or
// 1 for files they read, by what they found).
double Time(const std::vector<std::string>& argv)
{
    const bench::ProcessRun run = bench::RunProcess(argv);
    if (run.status < 0 || run.status > 1)
        throw std::runtime_error(argv[0] + " exited with " + std::to_string(run.status));
    return run.seconds;
}

double Ms(double seconds) { return 1e3 * seconds; }

} // namespace

int main(int argc, char** argv)
{
    bench::StartLauncher();
    const unsigned files = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (files < 2 || runs < 1) {
        std::fprintf(stderr, "usage: kivrel-batch-bench [FILES [RUNS]]: FILES at least 2, RUNS at least 1\n");
        return 2;
    }
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    try {
        TemporaryFolder top;
        const std::string tree = top.path + "/tree";
        const uint64_t bytes = WriteTree(tree, files);
        // The check keeps a folder's names from file to file only once the folder has rested a
        // few seconds (a change within its clock's step would not show), as an archive's have.
        std::this_thread::sleep_for(std::chrono::seconds(4));

        const unsigned perCat = static_cast<unsigned>((files + static_cast<unsigned>(cores) - 1) / static_cast<unsigned>(cores));
        const std::vector<std::string> cat = {"/bin/sh", "-c",
                                              "find \"$0\" -name '*.3ds' -print0 | xargs -0 -P \"$1\" -n \"$2\" cat", tree,
                                              std::to_string(cores), std::to_string(perCat)};
        // Once, to bring the files into the page cache, and to see that -j 0 writes what -j 1 does.
        Time(cat);
        bool same = true;
        for (const Command& command : g_commands) {
            const std::string one = top.path + "/one.out", all = top.path + "/all.out";
            const int statusOne = RunInto(Run(command, "1", tree), one);
            const int statusAll = RunInto(Run(command, "0", tree), all);
            if (statusOne != statusAll || statusOne > 1 || !SameBytes(one, all)) {
                std::fprintf(stderr, "%s: -j 0 (exit %d) does not write what -j 1 (exit %d) does\n", command.name, statusAll,
                             statusOne);
                same = false;
            }
            unlink(one.c_str());
            unlink(all.c_str());
        }
        if (!same)
            return 1;

        const std::string loadBefore = LoadAverage();
        std::vector<double> floor;
        std::vector<double> one[COMMANDS], all[COMMANDS], speedUp[COMMANDS], overFloor[COMMANDS];
        for (int round = 0; round < runs; ++round) {
            const double f = Time(cat);
            floor.push_back(f);
            for (size_t c = 0; c < COMMANDS; ++c) {
                const double a = Time(Run(g_commands[c], "0", tree));
                const double o = Time(Run(g_commands[c], "1", tree));
                all[c].push_back(a);
                one[c].push_back(o);
                speedUp[c].push_back(o / a);
                overFloor[c].push_back(a / f);
            }
        }
        const std::string loadAfter = LoadAverage();

        std::printf("%u files of %.1f KB on average in %u folders, %ld cores; load average %s before the runs, %s after; "
                    "medians of %d rounds:\n\n",
                    files, static_cast<double>(bytes) / files / 1000, (files + FILES_PER_FOLDER - 1) / FILES_PER_FOLDER,
                    cores, loadBefore.c_str(), loadAfter.c_str(), runs);
        std::printf("| command, -r over the folder | -j 1 ms | -j 0 ms | -j 1 / -j 0 | target | -j 0 / floor | target |\n");
        std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
        // The targets are the check's: -j 0 at least 0.8 times the cores faster than -j 1, and at
        // most 1.5 times the floor.
        char speedTarget[32];
        std::snprintf(speedTarget, sizeof speedTarget, "≥ %.1f", 0.8 * static_cast<double>(cores));
        for (size_t c = 0; c < COMMANDS; ++c) {
            const bool check = c == 0;
            std::printf("| `%s` | %.0f | %.0f | **%.1f** | %s | **%.2f** | %s |\n", g_commands[c].name, Ms(Median(one[c])),
                        Ms(Median(all[c])), Median(speedUp[c]), check ? speedTarget : "", Median(overFloor[c]),
                        check ? "≤ 1.5" : "");
        }
        std::printf("| floor: `find \\| xargs -0 -P %ld -n %u cat` | | %.0f | | | | |\n", cores, perCat, Ms(Median(floor)));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kivrel-batch-bench: %s\n", error.what());
        return 1;
    }
}
