// Small measuring tools for the benchmarks: peak resident memory of a piece of work, run in a
// child process so that nothing before it counts, and the best wall time of repeated runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct MemoryUse {
    int64_t peakAdded = 0;   // bytes: the peak resident size during the work, less that before it
    int64_t stackAdded = 0;  // bytes: growth of the main thread's stack
    uint64_t count = 0;      // what the work reported (items, say)
};

// A size field of /proc/self/status ("VmHWM", "VmRSS", "VmStk"...) in bytes.
int64_t StatusField(const char* name);

// Sets the peak resident size (VmHWM) back to the current one, so that a later peak is new.
void ResetPeakMemory();

// Runs work in a forked child and measures it there.
MemoryUse MeasureMemory(const std::function<uint64_t()>& work);

// One run of a program with its standard output on /dev/null.
struct ProcessRun {
    double seconds = 0;   // wall time, from its start to its end
    int64_t peakRss = 0;  // bytes: its peak resident size (ru_maxrss)
    int status = -1;      // its exit status, or -1 when it did not exit
};

// Starts the process that runs the programs below; call it first in main, before anything
// large is allocated. A child's ru_maxrss starts from the resident peak of the process that
// spawned it (the kernel carries it over the exec), so programs are spawned by this small
// process instead of the benchmark, whose peak may be hundreds of MB.
void StartLauncher();

ProcessRun RunProcess(const std::vector<std::string>& argv);

// The wall time of one run of a program, in seconds.
double TimeProcess(const std::vector<std::string>& argv);

// Every timed run's seconds, so that a summary can give the best and the median.
struct Samples {
    std::vector<double> seconds;
    double Best() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double Median() const
    {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    bool Empty() const { return seconds.empty(); }
};

inline double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace bench
