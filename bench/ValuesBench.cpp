// kivrel-dump --values=all against its floor (bench/FloorValues.h: the same bytes printed straight
// from the mapped file, floats with std::to_chars), in text and JSON, on the benchmark scene, its
// large vertex lists and all: first that the two print the same bytes, then the whole dump
// process against the floor in turn, run after run, and the dump's peak resident memory.
// Prints a summary in Markdown for bench/README.md; exits 1 when the bytes part.
#include "bench/BenchFiles.h"
#include "bench/FloorCompare.h"
#include "bench/FloorPrint.h"
#include "bench/Measure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>


namespace {

constexpr int SCENE = 2;

using bench::Samples;

std::vector<std::string> DumpArgs(bool json)
{
    std::vector<std::string> argv{KIVREL_DUMP_PATH, "--values=all"};
    if (json)
        argv.push_back("--json");
    argv.push_back(bench::BenchFilePath(SCENE));
    return argv;
}

// kivrel-dump --values=all against the values floor; empty when they agree, else where they part.
std::string Compare(bool json, uint64_t& bytes)
{
    return bench::CompareWithFloor(
        DumpArgs(json),
        [&](const std::function<void(std::string_view)>& out) {
            bench::FloorPrint(bench::BenchFilePath(SCENE), json ? bench::PRINT_JSON : bench::PRINT_TEXT, out, true);
        },
        bytes);
}

// A file whose bodies are as large as they come: a mesh of 65,535 vertices and faces with their
// smoothing groups, and a map file name of 100 MB, for the peak memory of their values.
std::string LargeBodies()
{
    const std::string path = bench::BenchFilePath(SCENE) + ".large-bodies.3ds";
    if (FILE* exists = std::fopen(path.c_str(), "rb")) {
        std::fclose(exists);
        return path;
    }
    std::string mesh;
    auto u16 = [](std::string& out, uint32_t v) { out.push_back(static_cast<char>(v)); out.push_back(static_cast<char>(v >> 8)); };
    auto u32 = [&](std::string& out, uint32_t v) { u16(out, v & 0xFFFF); u16(out, v >> 16); };
    auto chunk = [&](uint16_t id, const std::string& body) {
        std::string out;
        u16(out, id);
        u32(out, static_cast<uint32_t>(body.size() + 6));
        return out + body;
    };
    std::string vertices, faces, smoothing;
    u16(vertices, 65535);
    u16(faces, 65535);
    for (uint32_t i = 0; i < 65535; ++i) {
        for (int k = 0; k < 3; ++k)
            u32(vertices, 0x3F800000u + i);
        u16(faces, i);
        u16(faces, (i + 1) & 0xFFFF);
        u16(faces, (i + 2) & 0xFFFF);
        u16(faces, 7);
        u32(smoothing, 1u << (i % 32));
    }
    faces += chunk(0x4150, smoothing);
    std::string name(100u << 20, 'n');
    name.push_back('\0');
    const std::string editor = chunk(0x4000, std::string("Large") + '\0' + chunk(0x4100, chunk(0x4110, vertices) +
                                                                                      chunk(0x4120, faces))) +
                               chunk(0xAFFF, chunk(0xA220, chunk(0xA300, name)));
    const std::string file = chunk(0x4D4D, chunk(0x3D3D, editor));
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0)
        std::abort();
    return path;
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

    Samples floor[2], dump[2];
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
    // The largest bodies: memory stays the same however large an array or a name.
    const std::string large = LargeBodies();
    std::printf("\nPeak resident memory of kivrel-dump on the largest bodies (65,535 vertices, faces and smoothing "
                "words; a map file name of 100 MB):\n\n| options | peak resident | target |\n|---|---:|---:|\n");
    for (const char* options : {"", "--values", "--values=all", "--json --values", "--json-lines --values"}) {
        std::vector<std::string> words{KIVREL_DUMP_PATH};
        for (const char* p = options; *p;) {
            const char* end = std::strchr(p, ' ');
            words.emplace_back(p, end ? end : p + std::strlen(p));
            p = end ? end + 1 : p + std::strlen(p);
        }
        words.push_back(large);
        const bench::ProcessRun process = bench::RunProcess(words);
        std::printf("| `%s` | %.1f MiB | ≤ 16 MiB |\n", *options ? options : "(none)",
                    static_cast<double>(process.peakRss) / 1048576.0);
    }
    std::printf("\nThe floor prints the same bytes as kivrel-dump --values=all: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
