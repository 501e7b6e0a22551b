// kivrel-dump --scene --json against its floor (bench/FloorScene.h: one pass over the mapped file
// that trusts every length and computes the same counts and boxes) on a scene of 200 objects of
// 20,000 vertices each, 136 MB: first that the two find the same counts and world box, then the
// whole dump process against the floor in turn, run after run, and the dump's peak resident
// memory. Prints a summary in Markdown for bench/README.md; exits 1 when the two part.
#include "bench/BenchFiles.h"
#include "bench/FloorScene.h"
#include "bench/Measure.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The file name in ScenePath spells out these two numbers, and main reuses a file already there by
// that name, so change the name together with either value. At 200 x 20,000 the scene holds
// 4,000,000 vertices.
constexpr uint32_t OBJECTS = 200;
constexpr uint16_t VERTICES = 20000;

std::string ScenePath()
{
    // Only the folder of this path is used. Without a slash, rfind gives npos, npos + 1 wraps to
    // 0, and the folder is empty.
    const std::string scene = bench::BenchFilePath(2);
    return scene.substr(0, scene.rfind('/') + 1) + "scene-200x20000.3ds";
}

std::vector<std::string> DumpArgs()
{
    return {KIVREL_DUMP_PATH, "--scene", "--json", ScenePath()};
}

// What kivrel-dump --scene --json printed, from a pipe.
std::string DumpOutput()
{
    // popen hands the line to a shell, so the quotes keep a path with spaces as one argument;
    // DumpArgs needs none, being a list.
    std::string command = std::string(KIVREL_DUMP_PATH) + " --scene --json '" + ScenePath() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[1 << 16];
    // If popen fails the loop never runs and the empty text goes back, which Agreement then
    // reports as "objects differ".
    for (size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    if (pipe)
        pclose(pipe);
    return out;
}

// The number after "key": at its first place in text (the scene's summary comes first).
double NumberAfter(const std::string& text, const std::string& key, size_t from = 0)
{
    const size_t at = text.find("\"" + key + "\": ", from);
    // The 4 covers the two quotes, the colon and the space: for faces the number starts 5 + 4 = 9
    // characters on. A missing key gives -1, which no count can equal.
    return at == std::string::npos ? -1 : std::strtod(text.c_str() + at + key.size() + 4, nullptr);
}

std::string Agreement(const bench::FloorSceneResult& floor, const std::string& dump)
{
    const std::array<std::pair<const char*, double>, 5> counts = {{
        {"objects", static_cast<double>(floor.objects)}, {"meshes", static_cast<double>(floor.meshes)},
        {"vertices", static_cast<double>(floor.vertices)}, {"faces", static_cast<double>(floor.faces)},
        {"materials", static_cast<double>(floor.materials)},
    }};
    // When "counts" is absent this is npos, every search from there fails, and the first count is
    // reported as differing.
    const size_t countsAt = dump.find("\"counts\": ");
    for (const auto& [key, value] : counts)
        if (NumberAfter(dump, key, countsAt) != value)
            return std::string(key) + " differ";
    const size_t box = dump.find("\"world_extents\": ");
    // Both searches start at the world box, so that a min or max printed before it is not taken
    // instead.
    const size_t min = dump.find("\"min\": [", box), max = dump.find("\"max\": [", box);
    if (box == std::string::npos || min == std::string::npos || max == std::string::npos)
        return "no world box";
    const char* p = dump.c_str() + min + 8;
    const char* q = dump.c_str() + max + 8;
    for (int i = 0; i < 3; ++i) {
        char* end;
        // The comparison is exact, without tolerance, so the dump has to print enough digits to
        // read back as the same float.
        if (std::strtof(p, &end) != floor.worldMin[i])
            return "the world box's min differs";
        // Steps over the comma and the space: in "1.5, 2" end is at the comma, and p lands on the
        // 2.
        p = end + 2;
        if (std::strtof(q, &end) != floor.worldMax[i])
            return "the world box's max differs";
        q = end + 2;
    }
    // An empty string means agreement; main tests for it with empty().
    return std::string();
}

} // namespace

int main(int argc, char** argv)
{
    bench::StartLauncher();
    const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    const std::string path = ScenePath();
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "writing %s\n", path.c_str());
        bench::WriteLargeScene(path, OBJECTS, VERTICES);
        // The failed stat left info unset, and its size is printed below.
        stat(path.c_str(), &info);
    }

    const bench::FloorSceneResult floor = bench::FloorScene(path);
    // This comparison also reads the file before any timed run.
    const std::string agreement = Agreement(floor, DumpOutput());
    std::printf("The scene floor against kivrel-dump --scene --json on %s (%.1f MB, %llu objects, %llu vertices): %s\n",
                path.c_str(), static_cast<double>(info.st_size) / 1e6, static_cast<unsigned long long>(floor.objects),
                static_cast<unsigned long long>(floor.vertices), agreement.empty() ? "the same counts and world box"
                                                                                   : agreement.c_str());
    std::fflush(stdout);

    bench::Samples floorTimes, dumpTimes;
    int64_t peak = 0;
    // Summed and printed so that the floor's work has a visible result and cannot be optimised
    // away.
    double checksum = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        checksum += bench::FloorScene(path).checksum;
        floorTimes.seconds.push_back(bench::Seconds(std::chrono::steady_clock::now() - start));
        // The dump's time covers its whole process, start included, while the floor is timed
        // inside this one.
        const bench::ProcessRun process = bench::RunProcess(DumpArgs());
        if (process.status != 0) {
            std::fprintf(stderr, "kivrel-dump --scene --json exits with %d\n", process.status);
            return 1;
        }
        dumpTimes.seconds.push_back(process.seconds);
        peak = std::max(peak, process.peakRss);
    }
    std::printf("\n%d runs each, floor and dump in turn; best, and in brackets the median (checksum %g):\n\n", runs,
                checksum);
    std::printf("| file | floor ms | kivrel-dump --scene --json ms | dump / floor | target | peak resident | target |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    // The bracketed ratio divides the two medians; it is not the median of the ratios per run. MB
    // here is 1e6 bytes, MiB 1,048,576.
    std::printf("| %u objects x %u vertices, %.0f MB | %.1f (%.1f) | %.1f (%.1f) | **%.2f** (%.2f) | ≤ 2 | %.1f MiB | ≤ 16 MiB |\n",
                OBJECTS, VERTICES, static_cast<double>(info.st_size) / 1e6, 1e3 * floorTimes.Best(),
                1e3 * floorTimes.Median(), 1e3 * dumpTimes.Best(), 1e3 * dumpTimes.Median(),
                dumpTimes.Best() / floorTimes.Best(), dumpTimes.Median() / floorTimes.Median(),
                static_cast<double>(peak) / 1048576.0);
    // A disagreement does not stop the timing: the summary is still printed, and only the exit
    // status changes.
    return agreement.empty() ? 0 : 1;
}
