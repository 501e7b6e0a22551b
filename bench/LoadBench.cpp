// How CChunkReader::Load scales: per file, the time per chunk, the ratio to the floor (the
// plainest walk of the same headers over a mapped file), and the peak memory per item; and the
// whole kivrel-dump --quiet process against the load alone. Prints Google Benchmark's table,
// then a summary in Markdown for bench/README.md.
#include "bench/BenchFiles.h"
#include "bench/FloorWalk.h"
#include "bench/Measure.h"
#include "platform/core/ItemTree.h"
#include "reader/ChunkReader.h"
#include "reader/ChunkRecord.h"
#include "reader/RecordSearch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

std::string PathOf(int file)
{
    return bench::BenchFilePath(file);
}

struct Figures {
    double floor = 1e9;    // best seconds
    double load = 1e9;
    uint64_t chunks = 0;
    uint64_t items = 0;
    bench::MemoryUse memory;
    double dump = 1e9;
};

std::map<int, Figures> g_figures;

void BM_Floor(benchmark::State& state)
{
    const int file = static_cast<int>(state.range(0));
    Figures& f = g_figures[file];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bench::FloorWalk(PathOf(file)));
        f.floor = std::min(f.floor, bench::Seconds(std::chrono::steady_clock::now() - start));
    }
    state.SetLabel(bench::BenchFileName(file));
}

void BM_Load(benchmark::State& state)
{
    const int file = static_cast<int>(state.range(0));
    Figures& f = g_figures[file];
    for (auto _ : state) {
        auto tree = std::make_unique<CItemTree>();
        auto records = std::make_unique<ChunkRecordArray>();
        const auto start = std::chrono::steady_clock::now();
        CChunkReader().Load(PathOf(file).c_str(), *tree, *records);
        f.load = std::min(f.load, bench::Seconds(std::chrono::steady_clock::now() - start));
        f.chunks = static_cast<uint64_t>(records->GetSize());
        f.items = tree->GetCount();
        state.PauseTiming();  // releasing the tree is not part of the load
        tree.reset();
        records.reset();
        state.ResumeTiming();
    }
    state.counters["ns/chunk"] = 1e9 * f.load / static_cast<double>(f.chunks);
    state.SetLabel(bench::BenchFileName(file));
}

void BM_DumpQuiet(benchmark::State& state)
{
    const int file = static_cast<int>(state.range(0));
    Figures& f = g_figures[file];
    for (auto _ : state)
        f.dump = std::min(f.dump, bench::TimeProcess({KIVREL_DUMP_PATH, "--quiet", PathOf(file)}));
    state.SetLabel(bench::BenchFileName(file));
}

// The status bar's lookup on selection, for the last record of the dense file; and, to compare,
// the scan from the front that it replaces.
struct DenseLoad {
    CItemTree tree;
    ChunkRecordArray records;
    DenseLoad() { CChunkReader().Load(PathOf(0).c_str(), tree, records); }
};

DenseLoad& Dense()
{
    static DenseLoad load;
    return load;
}

void BM_SelectionLookup(benchmark::State& state)
{
    const ChunkRecordArray& records = Dense().records;
    HTREEITEM last = records[records.GetSize() - 1].item;
    for (auto _ : state)
        benchmark::DoNotOptimize(FindRecord(records, last));
    state.counters["records"] = static_cast<double>(records.GetSize());
}

void BM_SelectionScan(benchmark::State& state)
{
    const ChunkRecordArray& records = Dense().records;
    HTREEITEM last = records[records.GetSize() - 1].item;
    for (auto _ : state) {
        const ChunkRecord* found = nullptr;
        for (INT_PTR i = 0; i < records.GetSize() && !found; ++i)
            if (records[i].item == last)
                found = &records[i];
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_Floor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// Dense in a fixed number of runs: its first load on fresh memory may take seconds on this VM
// (2.2 s against 0.2 s for the loads after it, seen in separate processes too), which a time
// bound would take for the whole run; the later loads run on memory the earlier ones gave back.
BENCHMARK(BM_Load)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_Load)->DenseRange(1, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DumpQuiet)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SelectionLookup)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_SelectionScan)->Unit(benchmark::kMillisecond);

void PrintSummary()
{
    std::printf("\n| file | chunks | items | load ms | floor ms | load / floor | ns / chunk | peak bytes / item | stack growth |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (auto& [file, f] : g_figures) {
        if (f.chunks == 0)
            continue;
        std::printf("| %s | %llu | %llu | %.1f | %.2f | %.1f | %.1f | %.1f | %lld KiB |\n", bench::BenchFileName(file),
                    static_cast<unsigned long long>(f.chunks), static_cast<unsigned long long>(f.items),
                    1e3 * f.load, 1e3 * f.floor, f.load / f.floor, 1e9 * f.load / static_cast<double>(f.chunks),
                    static_cast<double>(f.memory.peakAdded) / static_cast<double>(f.items),
                    static_cast<long long>(f.memory.stackAdded / 1024));
    }
    const Figures& scene = g_figures[2];
    std::printf("\nscene: peak memory added by the load %.1f MiB\n", static_cast<double>(scene.memory.peakAdded) / 1048576.0);
    std::printf("scene: kivrel-dump --quiet, whole process %.1f ms = %.2f x the load alone\n", 1e3 * scene.dump,
                scene.dump / scene.load);
}

} // namespace

int main(int argc, char** argv)
{
    bench::StartLauncher();
    bench::WriteMissingBenchFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (int file = 0; file < 3; ++file)
        g_figures[file].memory = bench::MeasureMemory([file] {
            CItemTree tree;
            ChunkRecordArray records;
            CChunkReader().Load(PathOf(file).c_str(), tree, records);
            return static_cast<uint64_t>(tree.GetCount());
        });
    PrintSummary();
    benchmark::Shutdown();
    return 0;
}
