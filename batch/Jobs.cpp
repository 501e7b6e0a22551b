#include "batch/Jobs.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Running {
    size_t index = 0;
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    int result = -1;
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

bool ReadWhole(int fd, std::string& text)
{
    text.clear();
    if (lseek(fd, 0, SEEK_SET) < 0)
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        text.append(buffer, static_cast<size_t>(got));
    }
}

bool WriteWhole(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

void CloseAll(Running& job)
{
    for (int* fd : {&job.out, &job.err, &job.result})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

bool Start(Running& job, const CJobs::Work& work, std::string& error)
{
    job.out = MemoryFile("kivrel-out");
    job.err = MemoryFile("kivrel-err");
    job.result = MemoryFile("kivrel-result");
    if (job.out < 0 || job.err < 0 || job.result < 0) {
        error = std::string("cannot make a memory file for a job: ") + std::strerror(errno);
        CloseAll(job);
        return false;
    }
    job.pid = fork();
    if (job.pid < 0) {
        error = std::string("cannot start a job: ") + std::strerror(errno);
        CloseAll(job);
        return false;
    }
    if (job.pid == 0) {
        if (dup2(job.out, STDOUT_FILENO) < 0 || dup2(job.err, STDERR_FILENO) < 0)
            _exit(127);
        JobResult result = work(job.index);
        std::fflush(stdout);
        std::fflush(stderr);
        std::string said = std::to_string(result.status) + "\n" + result.extra;
        _exit(WriteWhole(job.result, said) ? 0 : 127);
    }
    return true;
}

// Waits for the job and reads back what it wrote; a job that died is said as one.
JobResult Finish(Running& job, JobOutput& output)
{
    int status = 0;
    while (waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
    }
    JobResult result;
    std::string said;
    const bool read = ReadWhole(job.out, output.out) && ReadWhole(job.err, output.err) && ReadWhole(job.result, said);
    CloseAll(job);
    const size_t newline = said.find('\n');
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || newline == std::string::npos) {
        result.status = 2;
        if (WIFSIGNALED(status))
            output.err += "the job ended by signal " + std::to_string(WTERMSIG(status)) + "\n";
        else
            output.err += "the job ended without its result\n";
        return result;
    }
    result.status = std::atoi(said.substr(0, newline).c_str());
    result.extra = said.substr(newline + 1);
    return result;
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
    std::deque<Running> running;
    size_t next = 0;
    bool ok = true;
    while (!running.empty() || (ok && next < count)) {
        while (ok && next < count && running.size() < jobs) {
            flush();
            Running job;
            job.index = next;
            if (!Start(job, work, error)) {
                ok = false;
                break;
            }
            running.push_back(job);
            ++next;
        }
        if (running.empty())
            break;
        JobOutput output;
        Running first = running.front();
        running.pop_front();
        const JobResult result = Finish(first, output);
        emit(first.index, result, &output);
    }
    return ok;
}
