// kivrel-repair's whole process, as ratios within one run: on the 170 MB scene against `cp` of
// the same file (and against `cp` followed by `sync` of the copy, since the repair flushes its
// copy to disk before it renames it, which cp does not), and on the dense file cut in the middle
// (4,999,999 whole chunks, then 5 bytes of a header) against `cp` then `sync` of it and against
// `kivrel-dump -q` on it, the runs of each pair taken in turn; its peak resident memory on both;
// and its memory per level of nesting: the peak of a dry run on the deep file (1,000,001 nested
// containers) less that of a dry run on the dense cut file (one level), over the levels. The copies are checked: the scene's is the scene byte for byte
// (it is sound), the cut file's reads back whole. Prints a summary in Markdown for
// bench/README.md.
#include "bench/BenchFiles.h"
#include "bench/Measure.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int DENSE = 0, DEEP = 1, SCENE = 2;
constexpr double DEEP_LEVELS = 1000001;
constexpr int RUNS = 7;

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

// Runs argv once more; false when it ever exits with another status than expected.
bool Measure(const std::vector<std::string>& argv, int expected, Samples& samples)
{
    const bench::ProcessRun result = bench::RunProcess(argv);
    if (result.status != expected) {
        std::fprintf(stderr, "%s exited with %d, not %d\n", argv[0].c_str(), result.status, expected);
        return false;
    }
    samples.seconds.push_back(result.seconds);
    samples.peak = std::max(samples.peak, result.peakRss);
    return true;
}

// The first half of the dense file and 2 bytes: a root, 4,999,999 whole leaves and 5 bytes of the
// next header.
std::string WriteCutDense()
{
    const std::string dense = bench::BenchFilePath(DENSE);
    const std::string cut = dense.substr(0, dense.rfind('/') + 1) + "dense-cut.3ds";
    struct stat st;
    if (stat(cut.c_str(), &st) == 0)
        return cut;
    const int in = open(dense.c_str(), O_RDONLY);
    const int out = open(cut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || fstat(in, &st) != 0)
        throw std::runtime_error("cannot write " + cut);
    std::vector<char> block(1 << 20);
    const off_t half = st.st_size / 2 + 2;
    for (off_t done = 0; done < half;) {
        const ssize_t got = read(in, block.data(), static_cast<size_t>(std::min<off_t>(half - done, static_cast<off_t>(block.size()))));
        if (got <= 0 || write(out, block.data(), static_cast<size_t>(got)) != got)
            throw std::runtime_error("cannot write " + cut);
        done += got;
    }
    close(in);
    close(out);
    return cut;
}

bool SameBytes(const std::string& a, const std::string& b)
{
    return bench::RunProcess({"/usr/bin/cmp", "-s", a, b}).status == 0;
}

double Ms(double seconds) { return 1e3 * seconds; }
double MiB(int64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

} // namespace

int main()
{
    bench::StartLauncher();
    bench::WriteMissingBenchFiles();
    const std::string scene = bench::BenchFilePath(SCENE);
    const std::string cut = WriteCutDense();
    const std::string folder = scene.substr(0, scene.rfind('/') + 1);
    const std::string copy = folder + "repair-copy.3ds";
    const std::string cpCopy = folder + "cp-copy.3ds";

    const std::string deep = bench::BenchFilePath(DEEP);
    const std::vector<std::string> cpSyncScene = {"/bin/sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", scene, cpCopy};
    const std::vector<std::string> cpSyncCut = {"/bin/sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", cut, cpCopy};
    Samples cp, cpSync, repairScene, quiet, repairCut, cutSync, deepDry, flatDry;
    bool ok = true;
    // In turn, so that what the machine's other work does to one falls on both.
    for (int round = 0; round < RUNS && ok; ++round) {
        ok = Measure({"/bin/cp", scene, cpCopy}, 0, cp) && Measure(cpSyncScene, 0, cpSync) &&
             Measure({KIVREL_REPAIR_PATH, "-f", "-o", copy, scene}, 0, repairScene);
    }
    const bool sceneSame = ok && SameBytes(scene, copy);
    for (int round = 0; round < RUNS && ok; ++round) {
        ok = Measure({KIVREL_DUMP_PATH, "-q", cut}, 1, quiet) && Measure(cpSyncCut, 0, cutSync) &&
             Measure({KIVREL_REPAIR_PATH, "-f", "-o", copy, cut}, 1, repairCut);
    }
    const bool cutWhole = ok && bench::RunProcess({KIVREL_DUMP_PATH, "-q", copy}).status == 0;
    ok = ok && Measure({KIVREL_REPAIR_PATH, "-n", deep}, 0, deepDry) && Measure({KIVREL_REPAIR_PATH, "-n", cut}, 1, flatDry);
    unlink(copy.c_str());
    unlink(cpCopy.c_str());
    if (!ok)
        return 1;

    std::printf("Best of %d runs (median in brackets), each a ratio within this one run:\n\n", RUNS);
    std::printf("| file | floor | floor ms | kivrel-repair ms | repair / floor | target | peak resident | target |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|\n");
    std::printf("| scene (sound, %s) | `cp` | %.1f (%.1f) | %.1f (%.1f) | **%.2f** (%.2f) | ≤ 2 | %.1f MiB | ≤ 16 MiB |\n",
                "copied byte for byte", Ms(cp.Best()), Ms(cp.Median()), Ms(repairScene.Best()), Ms(repairScene.Median()),
                repairScene.Best() / cp.Best(), repairScene.Median() / cp.Median(), MiB(repairScene.peak));
    std::printf("| scene | `cp`, then `sync` of the copy | %.1f (%.1f) | %.1f (%.1f) | **%.2f** (%.2f) | | | |\n",
                Ms(cpSync.Best()), Ms(cpSync.Median()), Ms(repairScene.Best()), Ms(repairScene.Median()),
                repairScene.Best() / cpSync.Best(), repairScene.Median() / cpSync.Median());
    std::printf("| dense cut in the middle | `kivrel-dump -q` | %.1f (%.1f) | %.1f (%.1f) | **%.2f** (%.2f) | | %.1f MiB | ≤ 16 MiB |\n",
                Ms(quiet.Best()), Ms(quiet.Median()), Ms(repairCut.Best()), Ms(repairCut.Median()),
                repairCut.Best() / quiet.Best(), repairCut.Median() / quiet.Median(), MiB(repairCut.peak));
    std::printf("| dense cut in the middle | `cp`, then `sync` of the copy | %.1f (%.1f) | %.1f (%.1f) | **%.2f** (%.2f) | ≤ 3 | | |\n",
                Ms(cutSync.Best()), Ms(cutSync.Median()), Ms(repairCut.Best()), Ms(repairCut.Median()),
                repairCut.Best() / cutSync.Best(), repairCut.Median() / cutSync.Median());
    std::printf("\nMemory per level of nesting: %.1f bytes (target ≤ 32): a dry run peaks at %.1f MiB on the deep file, "
                "%.1f MiB on the dense cut file.\n",
                static_cast<double>(deepDry.peak - flatDry.peak) / DEEP_LEVELS, MiB(deepDry.peak), MiB(flatDry.peak));
    std::printf("\nThe scene's copy is the scene byte for byte: %s; the cut file's copy reads back whole: %s\n",
                sceneSame ? "yes" : "NO", cutWhole ? "yes" : "NO");
    return sceneSame && cutWhole ? 0 : 1;
}
