// kivrel-dump's input side, whole processes:
//   stream  a dense file piped through cat against the same file read by name: wall time and the
//           dump's peak resident memory, in one run, the two ways interleaved;
//   windows the dump over many small files, the dense and deep files and the scene, page cache
//           warm and cold, for one or more dump binaries (to set one way of reading windows
//           against another); on the dense and deep files and the scene against the floors as programs
//           (kivrel-floor: the walk floor for --quiet, the output floor for text), each ratio
//           taken pair by pair within the run. The commands of a row run in turn, once each,
//           then again. With --spaced, instead: --quiet over three files of 170 MB whose
//           headers lie about 30 KB, 100 KB and 1 MB apart.
// The files are written into build/bench-data (or $KIVREL_BENCH_DATA) and never committed. Run
// it pinned to one core (taskset -c N), which its children inherit.
//
//   kivrel-input-bench stream [--size BYTES] [--runs N] [DUMP]
//   kivrel-input-bench windows [--runs N] [--spaced] [DUMP...]
#include "bench/BenchFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string DataDir()
{
    const char* dir = std::getenv("KIVREL_BENCH_DATA");
    return dir && *dir ? dir : "build/bench-data";
}

struct Run {
    double seconds = 0;
    long peakKiB = 0;   // the dump's ru_maxrss
    long inBlocks = 0;  // its ru_inblock: 512-byte blocks it read from the disk
    int status = -1;
};

pid_t Spawn(const std::vector<std::string>& argv, int in, int out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0)
        posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs the dump with its output on /dev/null; with feed, its standard input is a pipe that
// `cat feed` writes. Times from the first start to the last end.
Run RunDump(const std::vector<std::string>& argv, const std::string& feed = {})
{
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int ends[2] = {-1, -1};
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t cat = -1;
    if (!feed.empty()) {
        if (pipe2(ends, O_CLOEXEC) != 0)
            return run;
        cat = Spawn({"cat", feed}, -1, ends[1]);
        close(ends[1]);
    }
    const pid_t dump = Spawn(argv, ends[0], null);
    if (ends[0] >= 0)
        close(ends[0]);
    close(null);
    int status = 0;
    rusage usage{};
    if (dump > 0 && wait4(dump, &status, 0, &usage) == dump) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakKiB = usage.ru_maxrss;
        run.inBlocks = usage.ru_inblock;
    }
    if (cat > 0)
        waitpid(cat, &status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

double Best(const std::vector<Run>& runs)
{
    double best = runs[0].seconds;
    for (const Run& r : runs)
        best = std::min(best, r.seconds);
    return best;
}

double Median(const std::vector<Run>& runs)
{
    std::vector<double> s;
    for (const Run& r : runs)
        s.push_back(r.seconds);
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
}

long Peak(const std::vector<Run>& runs)
{
    long peak = 0;
    for (const Run& r : runs)
        peak = std::max(peak, r.peakKiB);
    return peak;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Drops the file's pages from the page cache: written back first, so that they are clean and
// can go. The next read comes from the disk (here a virtual one, which the host may cache).
// This drops the one file, not the whole machine's cache (as writing to
// /proc/sys/vm/drop_caches would, to the cost of everything else running). Says, once, where
// pages stayed (a file system that keeps them, as a tmpfs does): figures called cold are not.
void DropFromCache(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        const size_t size = static_cast<size_t>(st.st_size);
        void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            std::vector<unsigned char> pages((size + 4095) / 4096);
            static bool told = false;
            if (mincore(map, size, pages.data()) == 0 && !told &&
                std::any_of(pages.begin(), pages.end(), [](unsigned char page) { return page & 1; })) {
                std::fprintf(stderr, "pages of %s stay in the cache: the cold runs are not cold\n", path.c_str());
                told = true;
            }
            munmap(map, size);
        }
    }
    close(fd);
}

// Brings the file into the page cache as reading it from the disk does: dropped, then read
// through in large blocks, so that the system's read-ahead fills the cache in large pieces.
// A file just written, or read ahead at the stream's asking, is cached in small pieces instead,
// and a walk over a memory map of it takes a fault for every few pages it touches, where it
// takes one for a large piece of a file read in (the scene's floor: 1,460 to 2,835 faults and
// 6.6 to 7.8 ms as written, 558 faults and 2 to 3 ms once read): the warm series start from the
// state in which the floor is the faster, whatever ran before.
void WarmByReading(const std::string& path)
{
    DropFromCache(path);
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    std::vector<char> block(size_t{1} << 20);
    while (read(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
}

int Stream(long long size, int runs, const std::string& dump)
{
    // The largest tree a root's 32-bit length allows is 2 GiB less a byte: a dense root of
    // leaves up to size (at most that), then, for a larger size, a hole up to size, which cat
    // reads as zeros after the root and which the dump by name never reads.
    const uint32_t leaves = static_cast<uint32_t>(std::min<long long>(size, 2147483647LL) / 6 - 1);
    const long long tree = 6 + 6LL * leaves;
    const std::string path = DataDir() + "/dense-" + std::to_string(size) + ".3ds";
    if (!Exists(path)) {
        std::fprintf(stderr, "writing %s\n", path.c_str());
        bench::WriteDense(path, leaves);
        if (size > tree && truncate(path.c_str(), size) != 0)
            return 1;
    }
    std::printf("%s: %lld bytes, a tree of %lld bytes (%u leaves)\n", path.c_str(), size, tree, leaves);
    std::printf("| output | by name: best (median) s | `cat | kivrel-dump -`: best (median) s | pipe / name | peak by name | peak by pipe |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const char* mode : {"--quiet", "text"}) {
        std::vector<Run> byName, byPipe;
        for (int i = 0; i < runs; ++i) {
            std::vector<std::string> named{dump}, piped{dump};
            if (std::strcmp(mode, "text") != 0) {
                named.push_back(mode);
                piped.push_back(mode);
            }
            named.push_back(path);
            piped.push_back("-");
            byName.push_back(RunDump(named));
            byPipe.push_back(RunDump(piped, path));
            if (byName.back().status != byPipe.back().status)
                std::fprintf(stderr, "statuses differ: %d by name, %d by pipe\n", byName.back().status, byPipe.back().status);
        }
        std::printf("| %s | %.2f (%.2f) | %.2f (%.2f) | **%.2f** | %.1f MiB | **%.1f MiB** |\n", mode, Best(byName),
                    Median(byName), Best(byPipe), Median(byPipe), Best(byPipe) / Best(byName), static_cast<double>(Peak(byName)) / 1024,
                    static_cast<double>(Peak(byPipe)) / 1024);
        std::fflush(stdout);
    }
    return 0;
}

// 1,540 small files as a collection of models has them: dense files of 10 to 1,000 leaves
// (60 bytes to 6 KB) and, one in ten, a one-object scene (about 86 KB).
std::vector<std::string> SmallFiles()
{
    const std::string dir = DataDir() + "/small-files";
    mkdir(dir.c_str(), 0755);
    std::vector<std::string> files;
    for (int i = 0; i < 1540; ++i) {
        const std::string path = dir + "/f" + std::to_string(i) + ".3ds";
        if (!Exists(path)) {
            if (i % 10 == 9)
                bench::WriteScene(path, 1);
            else
                bench::WriteDense(path, static_cast<uint32_t>(10 + (i * 7919) % 1000));
        }
        files.push_back(path);
    }
    return files;
}

double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// MB read from the disk, the median of the runs.
double ReadMB(const std::vector<Run>& runs)
{
    std::vector<double> mb;
    for (const Run& r : runs)
        mb.push_back(static_cast<double>(r.inBlocks) * 512 / 1e6);
    return MedianOf(mb);
}

// Roots of leaves whose bodies are about mean bytes, 170 MB each.
std::vector<std::string> SpacedFiles()
{
    std::vector<std::string> files;
    for (uint32_t mean : {30000u, 100000u, 1000000u}) {
        const std::string path = DataDir() + "/spaced-" + std::to_string(mean) + ".3ds";
        if (!Exists(path)) {
            std::fprintf(stderr, "writing %s\n", path.c_str());
            bench::WriteSpaced(path, mean, 170000000u);
        }
        files.push_back(path);
    }
    return files;
}

int Windows(int runs, bool spaced, std::vector<std::string> dumps)
{
    if (dumps.empty())
        dumps.assign(1, std::string(KIVREL_DUMP_PATH));
    bench::WriteMissingBenchFiles();
    const std::vector<std::string> small = spaced ? std::vector<std::string>{} : SmallFiles();
    long long smallBytes = 0;
    for (const std::string& f : small) {
        struct stat st;
        stat(f.c_str(), &st);
        smallBytes += st.st_size;
    }
    std::printf("small: %zu files, %lld bytes; scene: %s\n", small.size(), smallBytes, bench::BenchFilePath(2).c_str());
    for (size_t d = 0; d < dumps.size(); ++d)
        std::printf("dump %zu: %s\n", d + 1, dumps[d].c_str());
    std::printf("floor: %s (the single files)\n", KIVREL_FLOOR_PATH);
    std::printf("\nEach cell: best (median) ms, and MB read from the disk (median); a ratio: of the best, and\n"
                "in brackets the median of the ratios pair by pair.\n\n");
    std::string heads = "| files | output | cache |", rule = "|---|---|---|";
    for (size_t d = 0; d < dumps.size(); ++d) {
        heads += " dump " + std::to_string(d + 1) + " |";
        rule += "---:|";
    }
    heads += " floor |";
    rule += "---:|";
    for (size_t d = 0; d < dumps.size(); ++d) {
        heads += " dump " + std::to_string(d + 1) + " / floor |";
        rule += "---:|";
    }
    std::printf("%s\n%s\n", heads.c_str(), rule.c_str());
    struct Set {
        const char* name;
        std::vector<std::string> files;
        std::vector<const char*> modes;
    };
    const std::vector<const char*> both{"--quiet", "text"}, quiet{"--quiet"};
    // The deep file for the walk's cost per level of nesting: --quiet alone (its text is a
    // million lines of indentation, the printer's cost, not the walk's).
    std::vector<Set> sets{{"1,540 small", small, both},
                          {"dense", {bench::BenchFilePath(0)}, both},
                          {"deep", {bench::BenchFilePath(1)}, quiet},
                          {"scene", {bench::BenchFilePath(2)}, both}};
    if (spaced) {
        const std::vector<std::string> files = SpacedFiles();
        sets = {{"about 30 KB apart", {files[0]}, quiet},
                {"about 100 KB apart", {files[1]}, quiet},
                {"about 1 MB apart", {files[2]}, quiet}};
    }
    for (const Set& set : sets) {
        for (const char* mode : set.modes) {
            std::vector<std::vector<std::string>> commands;
            for (const std::string& dump : dumps) {
                std::vector<std::string> argv{dump};
                if (std::strcmp(mode, "text") != 0)
                    argv.push_back(mode);
                argv.insert(argv.end(), set.files.begin(), set.files.end());
                commands.push_back(argv);
            }
            const bool floored = set.files.size() == 1;
            if (floored)
                commands.push_back({KIVREL_FLOOR_PATH, std::strcmp(mode, "text") == 0 ? "text" : "walk", set.files[0]});
            for (bool cold : {false, true}) {
                if (!cold && floored)
                    WarmByReading(set.files[0]);
                std::vector<std::vector<Run>> results(commands.size());
                for (int i = 0; i < runs + 1; ++i) {
                    for (size_t c = 0; c < commands.size(); ++c) {
                        if (cold)
                            for (const std::string& f : set.files)
                                DropFromCache(f);
                        const Run run = RunDump(commands[c]);
                        if (run.status != 0)
                            std::fprintf(stderr, "%s exited with %d\n", commands[c][0].c_str(), run.status);
                        if (i > 0 || cold)  // a warm series starts with a run that warms
                            results[c].push_back(run);
                    }
                }
                std::printf("| %s | %s | %s |", set.name, mode, cold ? "cold" : "warm");
                for (const auto& r : results)
                    std::printf(" %.1f (%.1f), %.0f MB |", 1000 * Best(r), 1000 * Median(r), ReadMB(r));
                if (!floored)
                    std::printf(" |");
                for (size_t d = 0; d < dumps.size(); ++d) {
                    if (!floored) {
                        std::printf(" |");
                        continue;
                    }
                    const std::vector<Run>& floor = results.back();
                    std::vector<double> pairs;
                    for (size_t i = 0; i < floor.size(); ++i)
                        pairs.push_back(results[d][i].seconds / floor[i].seconds);
                    std::printf(" **%.2f** (%.2f) |", Best(results[d]) / Best(floor), MedianOf(pairs));
                }
                std::printf("\n");
                std::fflush(stdout);
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: kivrel-input-bench stream [--size BYTES] [--runs N] [DUMP] | windows [--runs N] [--spaced] [DUMP...]\n");
        return 2;
    }
    const std::string what = argv[1];
    long long size = 5000000000LL;
    int runs = 3;
    bool spaced = false;
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--spaced") == 0)
            spaced = true;
        else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
            size = std::atoll(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    mkdir(DataDir().c_str(), 0755);
    if (what == "stream")
        return Stream(size, runs, rest.empty() ? std::string(KIVREL_DUMP_PATH) : rest[0]);
    if (what == "windows")
        return Windows(runs, spaced, rest);
    return 2;
}
