// kivrel-diff's whole process, as ratios within one run, interleaved: the 170 MB scene against a
// copy of it with a 10-byte chunk inserted at the front of the root (every offset after it
// moves), against two `kivrel-dump --values=all --json` runs, one on each file; the dense file
// (10,000,000 leaves) against a copy with one leaf's id changed in the middle, against the same
// two dumps of those; and the peak resident memory of each diff. The diffs are checked: each
// must report exactly its one change. Then two chains of 10,000, 30,000 and 100,000 nested
// containers that differ at their innermost leaf: time linear in the depth. Prints a summary in
// Markdown for bench/README.md.
#include "bench/BenchFiles.h"
#include "bench/Measure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The scene with an unknown chunk of 10 bytes first in the root, the root's length 10 longer.
std::string WriteInsertedScene(const std::string& scene)
{
    const std::string path = Beside(scene, "scene-inserted.3ds");
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return path;
    std::string bytes = ReadAll(scene);
    uint32_t length;
    std::memcpy(&length, bytes.data() + 2, 4);
    length += 10;
    std::memcpy(bytes.data() + 2, &length, 4);
    bytes.insert(6, std::string("\x77\x77\x0a\x00\x00\x00\x01\x02\x03\x04", 10));
    WriteAll(path, bytes);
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

} // namespace

int main()
{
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
