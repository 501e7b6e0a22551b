// kivrel-check's whole process on the benchmarks' scene (2,000 objects, 170 MB) against
// `kivrel-dump --values=all --json` on the same file, which reads and prints every value the
// checks read: runs interleaved, one of each in turn, so that the machine's load falls on both
// alike; the median of each and the median of the per-pair ratios, and the peak resident memory
// of both. Prints a summary in Markdown for bench/README.md.
#include "bench/BenchFiles.h"
#include "bench/Measure.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int SCENE = 2;
constexpr int RUNS = 9;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    bench::StartLauncher();
    bench::WriteMissingBenchFiles();
    const std::string scene = bench::BenchFilePath(SCENE);
    const std::vector<std::string> check{KIVREL_CHECK_PATH, scene};
    const std::vector<std::string> dump{KIVREL_DUMP_PATH, "--values=all", "--json", scene};

    std::vector<double> checkSeconds, dumpSeconds, ratios;
    int64_t checkPeak = 0, dumpPeak = 0;
    int checkStatus = -1;
    for (int run = 0; run < RUNS; ++run) {
        const bench::ProcessRun c = bench::RunProcess(check);
        const bench::ProcessRun d = bench::RunProcess(dump);
        if ((c.status != 0 && c.status != 1) || d.status != 0) {
            std::fprintf(stderr, "kivrel-check exited with %d, kivrel-dump with %d\n", c.status, d.status);
            return 1;
        }
        checkStatus = c.status;
        checkSeconds.push_back(c.seconds);
        dumpSeconds.push_back(d.seconds);
        ratios.push_back(c.seconds / d.seconds);
        checkPeak = std::max(checkPeak, c.peakRss);
        dumpPeak = std::max(dumpPeak, d.peakRss);
    }
    const double ratio = Median(ratios);
    std::printf("Median of %d interleaved runs of each, whole process:\n\n", RUNS);
    std::printf("| file | kivrel-dump --values=all --json ms | kivrel-check ms | check / dump | target | "
                "check peak resident | dump peak resident |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    std::printf("| scene (exit %d) | %.1f | %.1f | **%.2f** | ≤ 1.5 | %.1f MiB | %.1f MiB |\n", checkStatus,
                Median(dumpSeconds) * 1e3, Median(checkSeconds) * 1e3, ratio, static_cast<double>(checkPeak) / 1048576.0,
                static_cast<double>(dumpPeak) / 1048576.0);
    return ratio <= 1.5 ? 0 : 1;
}
