// kivrel-diff's whole process, as ratios within one run, interleaved: the 170 MB scene against a
// copy of it with a 10-byte chunk inserted at the front of the root (every offset after it
// moves), against two `kivrel-dump --values=all --json` runs, one on each file; the dense file
// (10,000,000 leaves) against a copy with one leaf's id changed in the middle, against the same
// two dumps of those; and the peak resident memory of each diff. The diffs are checked: each
// must report exactly its one change. Then two chains of 10,000, 30,000 and 100,000 nested
// containers that differ at their innermost leaf: time linear in the depth. Prints a summary in
// Markdown for bench/README.md.
//
// `kivrel-diff-bench tenfold`: the scene pair against the same pair ten times as large (20,000
// objects, 1.7 GB a file, written to a temporary folder and removed after), the diffs
// interleaved: how far the time is from linear in the size, and the largest file the diff kept
// on disk (its spools) against the input's size.
#include "bench/BenchFiles.h"
#include "bench/Measure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

namespace {

constexpr int DENSE = 0, SCENE = 2;
constexpr int RUNS = 5;

struct Samples {
    std::vector<double> seconds;
    int64_t peak = 0;
    double Best() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double Median() const
    {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

bool Run(const std::vector<std::string>& argv, int expected, double& seconds, int64_t& peak)
{
    const bench::ProcessRun result = bench::RunProcess(argv);
    if (result.status != expected) {
        std::fprintf(stderr, "%s %s exited with %d, not %d\n", argv[0].c_str(), argv[1].c_str(), result.status, expected);
        return false;
    }
    seconds += result.seconds;
    peak = std::max(peak, result.peakRss);
    return true;
}

// The diff, then the two dumps, RUNS times in turn.
bool Measure(const std::string& old, const std::string& now, Samples& diff, Samples& dumps)
{
    for (int run = 0; run < RUNS; ++run) {
        double d = 0, dd = 0;
        if (!Run({KIVREL_DIFF_PATH, old, now}, 1, d, diff.peak) ||
            !Run({KIVREL_DUMP_PATH, "--values=all", "--json", old}, 0, dd, dumps.peak) ||
            !Run({KIVREL_DUMP_PATH, "--values=all", "--json", now}, 0, dd, dumps.peak))
            return false;
        diff.seconds.push_back(d);
        dumps.seconds.push_back(dd);
    }
    return true;
}

std::string ReadAll(const std::string& path)
{
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        throw std::runtime_error("cannot read " + path);
    bytes.resize(static_cast<size_t>(st.st_size));
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got <= 0)
            throw std::runtime_error("cannot read " + path);
        done += static_cast<size_t>(got);
    }
    close(fd);
    return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot write " + path);
    close(fd);
}

std::string Beside(const std::string& file, const char* name)
{
    return file.substr(0, file.rfind('/') + 1) + name;
}

// The scene with an unknown chunk of 10 bytes first in the root, the root's length 10 longer;
// copied a block at a time, for a file of any size.
std::string WriteInsertedScene(const std::string& scene, const char* name = "scene-inserted.3ds")
{
    const std::string path = Beside(scene, name);
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return path;
    const int in = open(scene.c_str(), O_RDONLY);
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0)
        throw std::runtime_error("cannot copy " + scene + " to " + path);
    std::string block(1 << 20, '\0');
    bool first = true;
    for (;;) {
        const ssize_t got = read(in, block.data(), block.size());
        if (got < 0)
            throw std::runtime_error("cannot read " + scene);
        if (got == 0)
            break;
        std::string bytes = block.substr(0, static_cast<size_t>(got));
        if (first) {
            uint32_t length;
            std::memcpy(&length, bytes.data() + 2, 4);
            length += 10;
            std::memcpy(bytes.data() + 2, &length, 4);
            bytes.insert(6, std::string("\x77\x77\x0a\x00\x00\x00\x01\x02\x03\x04", 10));
            first = false;
        }
        if (write(out, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("cannot write " + path);
    }
    close(in);
    close(out);
    return path;
}

// The dense file with the id of its 5,000,001st leaf changed.
std::string WriteChangedDense(const std::string& dense)
{
    const std::string path = Beside(dense, "dense-changed.3ds");
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return path;
    std::string bytes = ReadAll(dense);
    bytes[6 + 6 * 5000000] = '\x78';
    bytes[6 + 6 * 5000000 + 1] = '\x77';
    WriteAll(path, bytes);
    return path;
}

// The diff's output has exactly one change of the kind given.
bool OneChange(const std::string& old, const std::string& now, const char* kind, int changes)
{
    const std::string out = Beside(now, "diff-out.json");
    const int status = bench::RunProcess({"/bin/sh", "-c", "\"$0\" --json \"$1\" \"$2\" > \"$3\"", KIVREL_DIFF_PATH,
                                          old, now, out}).status;
    const std::string text = ReadAll(out);
    unlink(out.c_str());
    const std::string summary = std::string("\"changes\":") + std::to_string(changes) + ",";
    return status == 1 && text.find(summary) != std::string::npos &&
           text.find(std::string("\"kind\":\"") + kind + "\"") != std::string::npos;
}

// A chain of containers `levels` deep, its innermost leaf holding `leaf`: the two chains that
// differ there alone cost a walk of the chain, linear in its depth.
std::string WriteChain(const std::string& beside, int levels, uint32_t leaf)
{
    const std::string path = Beside(beside, ("chain-" + std::to_string(levels) + "-" + std::to_string(leaf) + ".3ds").c_str());
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return path;
    std::string bytes;
    auto header = [&bytes](uint16_t id, uint32_t length) {
        char head[6];
        std::memcpy(head, &id, 2);
        std::memcpy(head + 2, &length, 4);
        bytes.append(head, 6);
    };
    // Outermost first: each header's length is what it holds below it.
    const uint32_t inner = 10;
    for (int level = 0; level <= levels; ++level)
        header(level == 0 ? 0x4D4D : 0x3D3D, inner + 6 * static_cast<uint32_t>(levels + 1 - level));
    header(0x7777, inner);
    bytes.append(reinterpret_cast<const char*>(&leaf), 4);
    WriteAll(path, bytes);
    return path;
}

double Ms(double seconds) { return 1e3 * seconds; }
double MiB(int64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

int64_t FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// One run of the diff, output on /dev/null, its open files looked at every 2 ms: the largest
// that an unnamed file of its (a spool) took on disk, allocated blocks counted.
int64_t LargestSpool(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execv(args[0], args.data());
        _exit(127);
    }
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::map<ino_t, int64_t> spools;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (DIR* dir = opendir(fds.c_str())) {
            while (const dirent* entry = readdir(dir)) {
                struct stat st;
                if (entry->d_name[0] != '.' && stat((fds + "/" + entry->d_name).c_str(), &st) == 0 &&
                    S_ISREG(st.st_mode) && st.st_nlink == 0)
                    spools[st.st_ino] = std::max(spools[st.st_ino], static_cast<int64_t>(st.st_blocks) * 512);
            }
            closedir(dir);
        }
        usleep(2000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1)
        throw std::runtime_error("the watched diff did not end as a difference");
    int64_t largest = 0;
    for (const auto& [inode, bytes] : spools)
        largest = std::max(largest, bytes);
    return largest;
}

// A folder of its own, removed with what it holds when the run ends, however it ends.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base && *base ? base : "/tmp") + "/kivrel-diff-bench.XXXXXX";
        if (!mkdtemp(name.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path = name;
    }
    ~TempFolder()
    {
        if (DIR* dir = opendir(path.c_str())) {
            while (const dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.')
                    unlink((path + "/" + entry->d_name).c_str());
            closedir(dir);
        }
        rmdir(path.c_str());
    }
};

// The scene pair against the pair ten times as large: the time's growth against the size's, and
// the spools' size against the input's.
int Tenfold()
{
    bench::WriteMissingBenchFiles();
    const std::string scene = bench::BenchFilePath(SCENE);
    const std::string inserted = WriteInsertedScene(scene);
    TempFolder folder;
    const std::string large = folder.path + "/scene-tenfold.3ds";
    std::fprintf(stderr, "writing %s\n", large.c_str());
    bench::WriteScene(large, 20000);
    const std::string largeInserted = WriteInsertedScene(large, "scene-tenfold-inserted.3ds");
    if (!OneChange(scene, inserted, "added", 1) || !OneChange(large, largeInserted, "added", 1)) {
        std::fprintf(stderr, "a diff did not report its one added chunk\n");
        return 1;
    }
    Samples small, big;
    for (int run = 0; run < RUNS; ++run) {
        double a = 0, b = 0;
        if (!Run({KIVREL_DIFF_PATH, scene, inserted}, 1, a, small.peak) ||
            !Run({KIVREL_DIFF_PATH, large, largeInserted}, 1, b, big.peak))
            return 1;
        small.seconds.push_back(a);
        big.seconds.push_back(b);
    }
    const int64_t smallSpool = LargestSpool({KIVREL_DIFF_PATH, scene, inserted});
    const int64_t bigSpool = LargestSpool({KIVREL_DIFF_PATH, large, largeInserted});
    const double smallBytes = static_cast<double>(FileSize(scene)), bigBytes = static_cast<double>(FileSize(large));
    std::printf("Best of %d runs (median in brackets), interleaved; kivrel-diff of the scene against a copy with a "
                "chunk inserted at the front:\n\n", RUNS);
    std::printf("| scene | file MB | kivrel-diff ms | peak resident | largest spool on disk | spool / file | target |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    std::printf("| 2,000 objects | %.0f | %.0f (%.0f) | %.1f MiB | %.1f MiB | %.4f | ≤ 0.1 |\n", smallBytes / 1e6,
                Ms(small.Best()), Ms(small.Median()), MiB(small.peak), MiB(smallSpool), static_cast<double>(smallSpool) / smallBytes);
    std::printf("| 20,000 objects | %.0f | %.0f (%.0f) | %.1f MiB | %.1f MiB | %.4f | ≤ 0.1 |\n", bigBytes / 1e6,
                Ms(big.Best()), Ms(big.Median()), MiB(big.peak), MiB(bigSpool), static_cast<double>(bigSpool) / bigBytes);
    const double sizes = bigBytes / smallBytes;
    std::printf("\nTime on the large pair / (10 × time on the small): **%.3f** (medians %.3f), target ≤ 1.1; "
                "the files' sizes are %.3f× apart, per byte %.3f (%.3f).\n",
                big.Best() / (10 * small.Best()), big.Median() / (10 * small.Median()), sizes,
                big.Best() / (sizes * small.Best()), big.Median() / (sizes * small.Median()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "tenfold") == 0) {
        bench::StartLauncher();
        return Tenfold();
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: kivrel-diff-bench [tenfold]\n");
        return 2;
    }
    bench::StartLauncher();
    bench::WriteMissingBenchFiles();
    const std::string scene = bench::BenchFilePath(SCENE), dense = bench::BenchFilePath(DENSE);
    const std::string inserted = WriteInsertedScene(scene), changed = WriteChangedDense(dense);
    // The changed leaf is a removed chunk of one id and an added one of another.
    const bool sceneRight = OneChange(scene, inserted, "added", 1);
    const bool denseRight = OneChange(dense, changed, "removed", 2);

    Samples sceneDiff, sceneDumps, denseDiff, denseDumps;
    if (!Measure(scene, inserted, sceneDiff, sceneDumps) || !Measure(dense, changed, denseDiff, denseDumps))
        return 1;

    std::printf("Best of %d runs (median in brackets), interleaved, each a ratio within this one run:\n\n", RUNS);
    std::printf("| files | two dumps ms | kivrel-diff ms | diff / dumps | target | diff's peak resident | target |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    std::printf("| scene, and a copy with a chunk inserted at the front | %.0f (%.0f) | %.0f (%.0f) | **%.2f** (%.2f) | ≤ 2.5 | %.1f MiB | ≤ 32 MiB |\n",
                Ms(sceneDumps.Best()), Ms(sceneDumps.Median()), Ms(sceneDiff.Best()), Ms(sceneDiff.Median()),
                sceneDiff.Best() / sceneDumps.Best(), sceneDiff.Median() / sceneDumps.Median(), MiB(sceneDiff.peak));
    std::printf("| dense, and a copy with one leaf changed | %.0f (%.0f) | %.0f (%.0f) | **%.2f** (%.2f) | | %.1f MiB | |\n",
                Ms(denseDumps.Best()), Ms(denseDumps.Median()), Ms(denseDiff.Best()), Ms(denseDiff.Median()),
                denseDiff.Best() / denseDumps.Best(), denseDiff.Median() / denseDumps.Median(), MiB(denseDiff.peak));
    std::printf("\nThe scene's diff is the one chunk added: %s; the dense file's the one leaf: %s\n",
                sceneRight ? "yes" : "NO", denseRight ? "yes" : "NO");

    // The nesting: two chains that differ at their innermost leaf, time linear in the depth.
    std::printf("\nTwo chains of nested containers that differ at their innermost leaf (kivrel-diff -q), best of %d "
                "(median):\n\n| levels | kivrel-diff ms | µs a level | peak resident |\n|---:|---:|---:|---:|\n",
                RUNS);
    for (const int levels : {10000, 30000, 100000}) {
        const std::string a = WriteChain(scene, levels, 1), b = WriteChain(scene, levels, 2);
        Samples chain;
        for (int run = 0; run < RUNS; ++run) {
            double seconds = 0;
            if (!Run({KIVREL_DIFF_PATH, "-q", a, b}, 1, seconds, chain.peak))
                return 1;
            chain.seconds.push_back(seconds);
        }
        std::printf("| %d | %.0f (%.0f) | %.1f | %.1f MiB |\n", levels, Ms(chain.Best()), Ms(chain.Median()),
                    1e6 * chain.Best() / levels, MiB(chain.peak));
    }
    return sceneRight && denseRight ? 0 : 1;
}
