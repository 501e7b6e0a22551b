#include "batch/Jobs.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A worker: a process that works on every jobs-th file from its first, and hands each file's
// result and output back through its pipe as one record, in its files' order.
struct Worker {
    pid_t pid = -1;
    int pipe = -1;  // the reading end
};

// A record: its head, then the extra words, the standard output and the standard error bytes.
struct RecordHead {
    uint64_t index;
    int64_t status;
    uint64_t extra;
    uint64_t out;
    uint64_t err;
};

int MemoryFile(const char* name)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd >= 0)
        return fd;
    // Without memory files (an old kernel), an unnamed temporary file does the same.
    FILE* file = std::tmpfile();
    if (!file)
        return -1;
    const int copy = dup(fileno(file));
    std::fclose(file);
    return copy;
}

bool WriteWhole(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = write(fd, p, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

bool ReadWhole(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = read(fd, p, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// What a memory file holds, from its start; the file emptied for the next one.
bool TakeAll(int fd, std::string& text)
{
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0)
        return false;
    text.resize(static_cast<size_t>(end));
    if (end > 0 && pread(fd, text.data(), text.size(), 0) != end)
        return false;
    return ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0;
}

[[noreturn]] void RunWorker(size_t first, size_t step, size_t count, const CJobs::Work& work, int pipe)
{
    const int out = MemoryFile("kivrel-out");
    const int err = MemoryFile("kivrel-err");
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
        _exit(127);
    std::string outText, errText;
    for (size_t i = first; i < count; i += step) {
        const JobResult result = work(i);
        std::fflush(stdout);
        std::fflush(stderr);
        if (!TakeAll(STDOUT_FILENO, outText) || !TakeAll(STDERR_FILENO, errText))
            _exit(127);
        const RecordHead head{i, result.status, result.extra.size(), outText.size(), errText.size()};
        if (!WriteWhole(pipe, &head, sizeof head) || !WriteWhole(pipe, result.extra.data(), result.extra.size()) ||
            !WriteWhole(pipe, outText.data(), outText.size()) || !WriteWhole(pipe, errText.data(), errText.size()))
            _exit(127);
    }
    _exit(0);
}

// The next record of a worker, which must be file index's; false where the worker died first.
bool NextRecord(const Worker& worker, size_t index, JobResult& result, JobOutput& output)
{
    RecordHead head{};
    if (!ReadWhole(worker.pipe, &head, sizeof head) || head.index != index)
        return false;
    result.status = static_cast<int>(head.status);
    result.extra.resize(head.extra);
    output.out.resize(head.out);
    output.err.resize(head.err);
    return ReadWhole(worker.pipe, result.extra.data(), head.extra) && ReadWhole(worker.pipe, output.out.data(), head.out) &&
           ReadWhole(worker.pipe, output.err.data(), head.err);
}

std::string HowItEnded(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return "the job ended by signal " + std::to_string(WTERMSIG(status));
    return "the job ended without its result";
}

} // namespace

unsigned CJobs::Resolve(unsigned jobs)
{
    if (jobs != 0)
        return jobs;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<unsigned>(cores) : 1;
}

bool CJobs::Run(size_t count, unsigned jobs, const Work& work, const Emit& emit, const Flush& flush, std::string& error)
{
    jobs = Resolve(jobs);
    if (jobs <= 1 || count <= 1) {
        for (size_t i = 0; i < count; ++i)
            emit(i, work(i), nullptr);
        return true;
    }
    // A worker per job, each started once: a process for each file would cost more than the
    // check of a small file.
    const size_t workers = std::min<size_t>(jobs, count);
    std::vector<Worker> pool;
    flush();
    for (size_t w = 0; w < workers; ++w) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            error = std::string("cannot start a job: ") + std::strerror(errno);
            break;
        }
        const pid_t pid = fork();
        if (pid < 0) {
            error = std::string("cannot start a job: ") + std::strerror(errno);
            close(ends[0]);
            close(ends[1]);
            break;
        }
        if (pid == 0) {
            close(ends[0]);
            for (const Worker& other : pool)
                close(other.pipe);
            RunWorker(w, workers, count, work, ends[1]);
        }
        close(ends[1]);
        pool.push_back(Worker{pid, ends[0]});
    }
    if (pool.size() < workers) {
        for (Worker& worker : pool) {
            kill(worker.pid, SIGKILL);
            close(worker.pipe);
            waitpid(worker.pid, nullptr, 0);
        }
        return false;
    }
    // The records come in the files' order: file i from worker i mod workers, whose pipe holds
    // it back until its turn, so that memory holds no more than a file's output a worker.
    std::vector<bool> dead(workers, false);
    std::vector<std::string> deaths(workers);
    for (size_t i = 0; i < count; ++i) {
        const size_t w = i % workers;
        JobResult result;
        JobOutput output;
        if (!dead[w] && !NextRecord(pool[w], i, result, output)) {
            dead[w] = true;
            close(pool[w].pipe);
            deaths[w] = HowItEnded(pool[w].pid);
        }
        if (dead[w]) {
            result = JobResult{2, std::string()};
            output = JobOutput{std::string(), deaths[w] + "\n"};
        }
        emit(i, result, &output);
    }
    for (size_t w = 0; w < workers; ++w) {
        if (!dead[w]) {
            close(pool[w].pipe);
            while (waitpid(pool[w].pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    return true;
}
