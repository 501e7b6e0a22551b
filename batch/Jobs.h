// Files worked on in parallel with their output in the input's order: `jobs` worker processes,
// each started once, take short runs of neighbouring files as they come free, their standard
// output and error going to memory files that come back to the caller whole, file by file, in
// the order of the files, so one file's lines never mix with another's. A worker's pipe holds it
// back once full, which bounds memory by a pipe and a file's output a worker. With one job, each
// file's work runs in this process, writing straight to the output.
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
    // Called before the workers start (what the caller holds unwritten must go out first, or
    // every worker would write it again), and whenever the caller is to wait for a worker, so
    // that what was passed on goes out while it waits and not a file at a time.
    using Flush = std::function<void()>;

    // 0 means one job per core.
    static unsigned Resolve(unsigned jobs);

    // False when the workers could not be started (reason in error), before any file was worked
    // on. A worker that dies fails (status 2, with how it ended as the error) the file it died on
    // and the files of its run after it; the other workers go on with the rest.
    static bool Run(size_t count, unsigned jobs, const Work& work, const Emit& emit, const Flush& flush,
                    std::string& error);
};
