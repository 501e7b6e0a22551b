// kivrel-dump's whole process against the output floor (the plainest walk that prints the same
// bytes, bench/FloorPrint.h), in text, JSON and JSON Lines, on the dense and scene files; --quiet
// against the walk floor; the dump's peak resident memory in every mode, and per level of nesting
// (deep against dense); and a check that the floor and the dump print the same bytes on all
// three files. Prints Google Benchmark's table, then a summary
// in Markdown for bench/README.md.
#include "bench/BenchFiles.h"
#include "bench/FloorCompare.h"
#include "bench/FloorPrint.h"
#include "bench/FloorWalk.h"
#include "bench/Measure.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>


namespace {

constexpr int DENSE = 0, DEEP = 1, SCENE = 2;
enum Mode { MODE_TEXT, MODE_JSON, MODE_JSON_LINES, MODE_QUIET, MODE_COUNT };
const char* const g_modeNames[MODE_COUNT] = {"text", "json", "json-lines", "quiet"};
const char* const g_modeOptions[MODE_COUNT] = {nullptr, "--json", "--json-lines", "--quiet"};
constexpr int PRINTED_MODES[] = {MODE_TEXT, MODE_JSON, MODE_JSON_LINES};
// The deep file's levels of nesting below the root.
constexpr double DEEP_LEVELS = 1000000;

bench::PrintFormat FormatOf(int mode)
{
    return mode == MODE_JSON ? bench::PRINT_JSON : mode == MODE_JSON_LINES ? bench::PRINT_JSON_LINES : bench::PRINT_TEXT;
}

using bench::Samples;

std::map<std::pair<int, int>, Samples> g_floorPrint;  // (file, mode)
std::map<std::pair<int, int>, Samples> g_dump;
std::map<std::pair<int, int>, int64_t> g_peak;       // the highest peak of any run, bytes
Samples g_floorWalkDense;

std::vector<std::string> DumpArgs(int file, int mode)
{
    std::vector<std::string> argv{KIVREL_DUMP_PATH};
    if (g_modeOptions[mode])
        argv.push_back(g_modeOptions[mode]);
    argv.push_back(bench::BenchFilePath(file));
    return argv;
}

void BM_FloorWalk(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bench::FloorWalk(bench::BenchFilePath(DENSE)));
        g_floorWalkDense.seconds.push_back(bench::Seconds(std::chrono::steady_clock::now() - start));
    }
    state.SetLabel("dense");
}

void BM_FloorPrint(benchmark::State& state)
{
    const int file = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    const int null = open("/dev/null", O_WRONLY);
    const auto out = [null](std::string_view block) {
        benchmark::DoNotOptimize(write(null, block.data(), block.size()));
    };
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bench::FloorPrint(bench::BenchFilePath(file), FormatOf(mode), out));
        g_floorPrint[{file, mode}].seconds.push_back(bench::Seconds(std::chrono::steady_clock::now() - start));
    }
    close(null);
    state.SetLabel(std::string(bench::BenchFileName(file)) + " " + g_modeNames[mode]);
}

void BM_Dump(benchmark::State& state)
{
    const int file = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    for (auto _ : state) {
        const bench::ProcessRun run = bench::RunProcess(DumpArgs(file, mode));
        if (run.status != 0) {
            state.SkipWithError("kivrel-dump failed");
            break;
        }
        g_dump[{file, mode}].seconds.push_back(run.seconds);
        int64_t& peak = g_peak[{file, mode}];
        peak = std::max(peak, run.peakRss);
    }
    state.SetLabel(std::string(bench::BenchFileName(file)) + " " + g_modeNames[mode]);
}

BENCHMARK(BM_FloorWalk)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FloorPrint)
    ->ArgsProduct({{DENSE}, {MODE_TEXT, MODE_JSON, MODE_JSON_LINES}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
BENCHMARK(BM_FloorPrint)
    ->ArgsProduct({{SCENE}, {MODE_TEXT, MODE_JSON, MODE_JSON_LINES}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_Dump)
    ->ArgsProduct({{DENSE}, {MODE_TEXT, MODE_JSON, MODE_JSON_LINES, MODE_QUIET}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
BENCHMARK(BM_Dump)
    ->ArgsProduct({{SCENE}, {MODE_TEXT, MODE_JSON, MODE_JSON_LINES, MODE_QUIET}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
// The deep file for its memory: the dump keeps one level per depth of the walk.
BENCHMARK(BM_Dump)
    ->ArgsProduct({{DEEP}, {MODE_TEXT, MODE_JSON, MODE_JSON_LINES, MODE_QUIET}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// kivrel-dump's output against the floor's; empty when they agree, else where they part.
std::string CompareWithFloor(int file, int mode, uint64_t& bytes)
{
    return bench::CompareWithFloor(
        DumpArgs(file, mode),
        [&](const std::function<void(std::string_view)>& out) {
            bench::FloorPrint(bench::BenchFilePath(file), FormatOf(mode), out);
        },
        bytes);
}

double Ms(double seconds)
{
    return 1e3 * seconds;
}

double MiB(int64_t bytes)
{
    return static_cast<double>(bytes) / 1048576.0;
}

} // namespace

int main(int argc, char** argv)
{
    bench::StartLauncher();
    bench::WriteMissingBenchFiles();

    // First, that the floor is a floor of the same work.
    bool same = true;
    std::printf("The floor against kivrel-dump, byte for byte:\n");
    for (int file = 0; file < bench::BENCH_FILE_COUNT; ++file)
        for (int mode : PRINTED_MODES) {
            uint64_t bytes = 0;
            const std::string difference = CompareWithFloor(file, mode, bytes);
            std::printf("  %s %s: %llu bytes, %s\n", bench::BenchFileName(file), g_modeNames[mode],
                        static_cast<unsigned long long>(bytes), difference.empty() ? "the same" : difference.c_str());
            same = same && difference.empty();
        }
    std::fflush(stdout);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nBest of the runs (median in brackets), each a ratio within this one run:\n");
    std::printf("\n| file | output | floor ms | kivrel-dump ms | dump / floor | target | peak resident | target |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|\n");
    for (int file : {DENSE, SCENE})
        for (int mode : PRINTED_MODES) {
            const Samples& floor = g_floorPrint[{file, mode}];
            const Samples& dump = g_dump[{file, mode}];
            if (floor.Empty() || dump.Empty())
                continue;
            // Dense is all lines and no skipped bodies: the dump's cost per line against the floor's.
            const char* target = file != DENSE ? "" : "≤ 1.15";
            std::printf("| %s | %s | %.1f (%.1f) | %.1f (%.1f) | **%.2f** (%.2f) | %s | %.1f MiB | ≤ 16 MiB |\n",
                        bench::BenchFileName(file), g_modeNames[mode], Ms(floor.Best()), Ms(floor.Median()),
                        Ms(dump.Best()), Ms(dump.Median()), dump.Best() / floor.Best(),
                        dump.Median() / floor.Median(), target, MiB(g_peak[{file, mode}]));
        }
    const Samples& quiet = g_dump[{DENSE, MODE_QUIET}];
    if (!quiet.Empty() && !g_floorWalkDense.Empty())
        std::printf("\n| figure | result | target |\n|---|---:|---:|\n"
                    "| dense: `kivrel-dump --quiet`, whole process | %.1f ms (%.1f) | |\n"
                    "| dense: the walk floor (FloorWalk) | %.1f ms (%.1f) | |\n"
                    "| dense: --quiet / walk floor | **%.2f** (%.2f) | ≤ 2 |\n",
                    Ms(quiet.Best()), Ms(quiet.Median()), Ms(g_floorWalkDense.Best()), Ms(g_floorWalkDense.Median()),
                    quiet.Best() / g_floorWalkDense.Best(), quiet.Median() / g_floorWalkDense.Median());
    std::printf("\nPeak resident memory of the kivrel-dump process (the highest of its runs):\n\n"
                "| file | text | json | json-lines | quiet | target |\n|---|---:|---:|---:|---:|---:|\n");
    for (int file = 0; file < bench::BENCH_FILE_COUNT; ++file)
        std::printf("| %s | %.1f MiB | %.1f MiB | %.1f MiB | %.1f MiB | %s |\n", bench::BenchFileName(file),
                    MiB(g_peak[{file, MODE_TEXT}]), MiB(g_peak[{file, MODE_JSON}]),
                    MiB(g_peak[{file, MODE_JSON_LINES}]), MiB(g_peak[{file, MODE_QUIET}]),
                    file == DEEP ? "≤ 32 MiB in JSON" : "≤ 16 MiB");
    // Per level: the deep file's peak less the dense file's (one level), over the deep levels.
    if (g_peak[{DEEP, MODE_TEXT}] && g_peak[{DENSE, MODE_TEXT}])
        std::printf("\n| memory per level of nesting (deep less dense) | text | json | json-lines | quiet | target |\n"
                "|---|---:|---:|---:|---:|---:|\n| bytes a level |");
    for (int mode : {MODE_TEXT, MODE_JSON, MODE_JSON_LINES, MODE_QUIET})
        if (g_peak[{DEEP, mode}] && g_peak[{DENSE, mode}])
            std::printf(" **%.1f** |",
                        static_cast<double>(g_peak[{DEEP, mode}] - g_peak[{DENSE, mode}]) / DEEP_LEVELS);
    if (g_peak[{DEEP, MODE_TEXT}] && g_peak[{DENSE, MODE_TEXT}])
        std::printf(" ≤ 16 |\n");
    const bench::ProcessRun idle = bench::RunProcess({KIVREL_DUMP_PATH, "--version"});
    std::printf("\nkivrel-dump --version alone peaks at %.1f MiB.\n", MiB(idle.peakRss));
    std::printf("\nThe floor prints the same bytes as kivrel-dump on all three files: %s\n", same ? "yes" : "NO");
    benchmark::Shutdown();
    return same ? 0 : 1;
}
