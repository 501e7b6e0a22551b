// Files worked on in parallel with their output in the input's order: each file's work runs in a
// process of its own, whose standard output and error go to memory files that the caller gets
// back, whole, in the order of the files, so one file's lines never mix with another's. At most
// `jobs` files are in work (or done and waiting for their turn) at once, which bounds memory.
// With one job, each file's work runs in this process, writing straight to the output.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct JobResult {
    int status = 0;      // the file's exit status, as the command gives it for one file
    std::string extra;   // a few words the work hands back (counts for the run's summary)
};

struct JobOutput {
    std::string out;     // what the work wrote on standard output
    std::string err;     // and on standard error
};

class CJobs {
public:
    using Work = std::function<JobResult(size_t index)>;
    // The file's result and, with more than one job, its output, for the caller to pass on.
    using Emit = std::function<void(size_t index, const JobResult& result, const JobOutput* output)>;
    // Called before each process starts: what the caller holds unwritten must go out first, or
    // the process would write it again.
    using Flush = std::function<void()>;

    // 0 means one job per core.
    static unsigned Resolve(unsigned jobs);

    // False when a process or a memory file could not be made (reason in error); the files before
    // it were emitted.
    static bool Run(size_t count, unsigned jobs, const Work& work, const Emit& emit, const Flush& flush,
                    std::string& error);
};
