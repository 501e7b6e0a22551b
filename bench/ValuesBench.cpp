// kivrel-dump --values=all against its floor (bench/FloorValues.h: the same bytes printed straight
// from the mapped file, floats with std::to_chars), in text and JSON, on the benchmark scene, its
// large vertex lists and all: first that the two print the same bytes, then the whole dump
// process against the floor in turn, run after run, and the dump's peak resident memory.
// Prints a summary in Markdown for bench/README.md; exits 1 when the bytes part.
#include "bench/BenchFiles.h"
#include "bench/FloorPrint.h"
#include "bench/Measure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int SCENE = 2;

struct Times {
    std::vector<double> seconds;
    double Best() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double Median() const
    {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

std::vector<std::string> DumpArgs(bool json)
{
    std::vector<std::string> argv{KIVREL_DUMP_PATH, "--values=all"};
    if (json)
        argv.push_back("--json");
    argv.push_back(bench::BenchFilePath(SCENE));
    return argv;
}

// kivrel-dump's output read from a pipe and held against the floor's, block by block; empty
// when they agree, else where they part.
std::string Compare(bool json, uint64_t& bytes)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    std::vector<std::string> argv = DumpArgs(json);
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid;
    const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (error != 0) {
        close(fds[0]);
        return "cannot start kivrel-dump";
    }
    bytes = 0;
    std::string difference;
    std::vector<char> theirs;
    bench::FloorPrint(bench::BenchFilePath(SCENE), json ? bench::PRINT_JSON : bench::PRINT_TEXT,
                      [&](std::string_view block) {
                          if (!difference.empty())
                              return;
                          theirs.resize(block.size());
                          size_t got = 0;
                          while (got < block.size()) {
                              const ssize_t n = read(fds[0], theirs.data() + got, block.size() - got);
                              if (n <= 0)
                                  break;
                              got += static_cast<size_t>(n);
                          }
                          const size_t same = static_cast<size_t>(
                              std::mismatch(block.begin(), block.begin() + static_cast<ptrdiff_t>(got), theirs.begin())
                                  .first -
                              block.begin());
                          if (same < block.size())
                              difference = "they part at byte " + std::to_string(bytes + same);
                          bytes += same;
                      },
                      true);
    char extra;
    if (difference.empty() && read(fds[0], &extra, 1) == 1)
        difference = "kivrel-dump prints more, from byte " + std::to_string(bytes);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return difference;
}

double FloorSeconds(bool json)
{
    const int null = open("/dev/null", O_WRONLY);
    const auto start = std::chrono::steady_clock::now();
    bench::FloorPrint(bench::BenchFilePath(SCENE), json ? bench::PRINT_JSON : bench::PRINT_TEXT,
                      [null](std::string_view block) {
                          if (write(null, block.data(), block.size()) < 0)
                              std::abort();
                      },
                      true);
    const double seconds = bench::Seconds(std::chrono::steady_clock::now() - start);
    close(null);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    bench::StartLauncher();
    bench::WriteMissingBenchFiles();
    const int runs = argc > 1 ? std::atoi(argv[1]) : 9;

    bool same = true;
    std::printf("The values floor against kivrel-dump --values=all on the scene, byte for byte:\n");
    uint64_t bytes[2] = {};
    for (bool json : {false, true}) {
        const std::string difference = Compare(json, bytes[json]);
        std::printf("  %s: %llu bytes, %s\n", json ? "json" : "text", static_cast<unsigned long long>(bytes[json]),
                    difference.empty() ? "the same" : difference.c_str());
        same = same && difference.empty();
    }
    std::fflush(stdout);

    Times floor[2], dump[2];
    int64_t peak[2] = {};
    for (int run = 0; run < runs; ++run) {
        for (bool json : {false, true}) {
            floor[json].seconds.push_back(FloorSeconds(json));
            const bench::ProcessRun process = bench::RunProcess(DumpArgs(json));
            if (process.status != 0) {
                std::fprintf(stderr, "kivrel-dump --values=all exits with %d\n", process.status);
                return 1;
            }
            dump[json].seconds.push_back(process.seconds);
            peak[json] = std::max(peak[json], process.peakRss);
        }
    }

    std::printf("\n%d runs each, floor and dump in turn; best, and in brackets the median:\n\n", runs);
    std::printf("| output | bytes | floor ms | kivrel-dump --values=all ms | dump / floor | target | peak resident | target |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
    for (bool json : {false, true})
        std::printf("| %s | %llu | %.1f (%.1f) | %.1f (%.1f) | **%.2f** (%.2f) | ≤ 2 | %.1f MiB | ≤ 16 MiB |\n",
                    json ? "json" : "text", static_cast<unsigned long long>(bytes[json]), 1e3 * floor[json].Best(),
                    1e3 * floor[json].Median(), 1e3 * dump[json].Best(), 1e3 * dump[json].Median(),
                    dump[json].Best() / floor[json].Best(), dump[json].Median() / floor[json].Median(),
                    static_cast<double>(peak[json]) / 1048576.0);
    std::printf("\nThe floor prints the same bytes as kivrel-dump --values=all: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
