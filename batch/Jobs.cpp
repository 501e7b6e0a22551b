#include "batch/Jobs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int PIPE_BYTES = 1 << 20;

// A worker: a process that takes the next run of files no other worker has taken, and hands each
// file's result and output back through its pipe as one record, in its files' order. A worker
// slowed by a large file, or by a machine busy with other work, holds back no file after its run.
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

// What the workers share with the parent, in memory mapped by all: which worker took each file
// (its number from 1; 0 while no worker has), and where the next worker should start looking.
// A file is taken in one step, by setting its owner, so that the parent never waits for a file
// a worker took without saying so.
class CClaims {
public:
    bool Map(size_t count)
    {
        m_bytes = sizeof(std::atomic<uint64_t>) + count * sizeof(std::atomic<uint32_t>);
        void* memory = mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        m_memory = memory;
        m_next = new (memory) std::atomic<uint64_t>(0);
        m_owners = reinterpret_cast<std::atomic<uint32_t>*>(static_cast<char*>(memory) + sizeof(std::atomic<uint64_t>));
        for (size_t i = 0; i < count; ++i)
            new (&m_owners[i]) std::atomic<uint32_t>(0);
        m_count = count;
        return true;
    }
    ~CClaims()
    {
        if (m_memory)
            munmap(m_memory, m_bytes);
    }

    // The first file from `from` that no worker had, and up to run - 1 files after it while no
    // worker has them, now worker's: [first, end). first is count when none is left.
    size_t Take(size_t from, uint32_t worker, size_t run, size_t& end)
    {
        // Every file before the hint is taken: a worker sets it past a file only after it found
        // every one between its start and that file taken.
        size_t i = std::max<size_t>(from, m_next->load(std::memory_order_relaxed));
        for (uint32_t none = 0; i < m_count; ++i, none = 0) {
            if (m_owners[i].compare_exchange_strong(none, worker, std::memory_order_acq_rel))
                break;
        }
        end = i < m_count ? i + 1 : i;
        for (uint32_t none = 0; end < m_count && end - i < run; ++end, none = 0) {
            if (!m_owners[end].compare_exchange_strong(none, worker, std::memory_order_acq_rel))
                break;
        }
        m_next->store(end, std::memory_order_relaxed);
        return i;
    }
    uint32_t Owner(size_t i) const { return m_owners[i].load(std::memory_order_acquire); }

private:
    void* m_memory = nullptr;
    size_t m_bytes = 0;
    size_t m_count = 0;
    std::atomic<uint64_t>* m_next = nullptr;
    std::atomic<uint32_t>* m_owners = nullptr;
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

// The worker's standard output and error are memory files written on from file to file: a
// file's bytes are those written since the last file's end, and a file's output costs two seeks
// and a read. Once past a block they are written again from their start, on the memory they hold
// already (memory made and given back for every file costs more than the copies); only after a
// large output do they give it back.
constexpr off_t REWOUND_AT = off_t{1} << 20;
constexpr off_t EMPTIED_AT = off_t{8} << 20;

// The memory files are read through a map of their first bytes, where a read would cost a call
// a file; what lies past it (a large output) is read.
constexpr size_t MAPPED_BYTES = size_t{16} << 20;

struct Captured {
    int fd;
    off_t begin = 0;  // where the present file's bytes begin
    const char* mapped = nullptr;

    explicit Captured(int file) : fd(file)
    {
        // Shared, so that it shows what was written; only bytes below the file's end are read.
        void* map = mmap(nullptr, MAPPED_BYTES, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED)
            mapped = static_cast<const char*>(map);
    }
};

// Appends the bytes written to captured since its last file's end to record; false on an error.
bool TakeNew(Captured& captured, std::string& record, uint64_t& size)
{
    const off_t end = lseek(captured.fd, 0, SEEK_CUR);
    if (end < captured.begin)
        return false;
    size = static_cast<uint64_t>(end - captured.begin);
    if (captured.mapped && static_cast<uint64_t>(end) <= MAPPED_BYTES) {
        record.append(captured.mapped + captured.begin, size);
    } else {
        const size_t at = record.size();
        record.resize(at + size);
        for (size_t done = 0; done < size;) {
            const ssize_t got =
                pread(captured.fd, record.data() + at + done, size - done, captured.begin + static_cast<off_t>(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += static_cast<size_t>(got);
        }
    }
    if (end < REWOUND_AT) {
        captured.begin = end;
        return true;
    }
    captured.begin = 0;
    return (end < EMPTIED_AT || ftruncate(captured.fd, 0) == 0) && lseek(captured.fd, 0, SEEK_SET) == 0;
}

[[noreturn]] void RunWorker(uint32_t worker, CClaims& claims, size_t run, size_t count, const CJobs::Work& work, int pipe)
{
    const int out = MemoryFile("kivrel-out");
    const int err = MemoryFile("kivrel-err");
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
        _exit(127);
    Captured capturedOut{STDOUT_FILENO};
    Captured capturedErr{STDERR_FILENO};
    // A record goes down the pipe in one write: its head, then the extra words and the bytes.
    std::string record;
    // Runs as long as the pipe holds a quarter of: a run whose records the pipe cannot hold
    // keeps the worker waiting for the parent, which reads the runs before it first.
    const long held = fcntl(pipe, F_GETPIPE_SZ);
    const uint64_t pipeBytes = held > 0 ? static_cast<uint64_t>(held) : 65536;
    size_t take = 1;
    uint64_t bytes = 0, records = 0;
    size_t end = 0;
    for (size_t first = claims.Take(0, worker, take, end); first < count; first = claims.Take(end, worker, take, end)) {
        for (size_t i = first; i < end; ++i) {
            const JobResult result = work(i);
            std::fflush(stdout);
            std::fflush(stderr);
            RecordHead head{i, result.status, result.extra.size(), 0, 0};
            record.assign(sizeof head, '\0');
            record += result.extra;
            if (!TakeNew(capturedOut, record, head.out) || !TakeNew(capturedErr, record, head.err))
                _exit(127);
            std::memcpy(record.data(), &head, sizeof head);
            if (!WriteWhole(pipe, record.data(), record.size()))
                _exit(127);
            bytes += record.size();
            ++records;
        }
        take = std::clamp<size_t>(static_cast<size_t>(pipeBytes / 4 / std::max<uint64_t>(1, bytes / records)), 1, run);
    }
    _exit(0);
}

// A worker's pipe, read in large blocks however small its records: the parent reads every file's
// record, and a read for each of its parts cost more than the work of a small file. The pipe does
// not block; where it holds nothing yet, beforeWait runs first (the caller's output goes out
// while the parent waits) and then the reader waits.
class CPipeReader {
public:
    CPipeReader(int fd, const CJobs::Flush& beforeWait) : m_fd(fd), m_beforeWait(&beforeWait), m_buffer(BLOCK) {}

    // Exactly size bytes into data; false at the pipe's end or on an error.
    bool Read(void* data, size_t size)
    {
        char* p = static_cast<char*>(data);
        while (size > 0) {
            if (m_begin == m_end) {
                if (size >= BLOCK) {
                    // A large output goes straight where it is wanted.
                    const ssize_t got = ReadSome(p, size);
                    if (got <= 0)
                        return false;
                    p += got;
                    size -= static_cast<size_t>(got);
                    continue;
                }
                const ssize_t got = ReadSome(m_buffer.data(), BLOCK);
                if (got <= 0)
                    return false;
                m_begin = 0;
                m_end = static_cast<size_t>(got);
            }
            const size_t n = std::min(size, m_end - m_begin);
            std::memcpy(p, m_buffer.data() + m_begin, n);
            m_begin += n;
            p += n;
            size -= n;
        }
        return true;
    }

private:
    static constexpr size_t BLOCK = size_t{1} << 16;

    ssize_t ReadSome(char* p, size_t size)
    {
        for (;;) {
            const ssize_t got = read(m_fd, p, size);
            if (got >= 0)
                return got;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return -1;
            (*m_beforeWait)();
            pollfd ready{m_fd, POLLIN, 0};
            while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
            }
        }
    }

    int m_fd;
    const CJobs::Flush* m_beforeWait;
    std::vector<char> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
};

// The next record of a worker, which must be file index's; false where the worker died first.
bool NextRecord(CPipeReader& reader, size_t index, JobResult& result, JobOutput& output)
{
    RecordHead head{};
    if (!reader.Read(&head, sizeof head) || head.index != index)
        return false;
    result.status = static_cast<int>(head.status);
    result.extra.resize(head.extra);
    output.out.resize(head.out);
    output.err.resize(head.err);
    return reader.Read(result.extra.data(), head.extra) && reader.Read(output.out.data(), head.out) &&
           reader.Read(output.err.data(), head.err);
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

// The worker that took file i, from 1; 0 when every worker has ended without taking it. Until a
// worker takes it (one is between files), the parent looks again shortly; a worker that ended
// has closed its pipe, and since every file before i is done and read, it holds nothing more.
template <typename Bury>
uint32_t WaitForOwner(const CClaims& claims, size_t i, const std::vector<Worker>& pool, const std::vector<bool>& dead,
                      size_t& living, const Bury& bury, const CJobs::Flush& flush)
{
    bool flushed = false;
    for (;;) {
        if (const uint32_t owner = claims.Owner(i))
            return owner;
        if (living == 0)
            return 0;
        if (!flushed) {
            flush();
            flushed = true;
        }
        std::vector<pollfd> pipes;
        for (size_t w = 0; w < pool.size(); ++w) {
            if (!dead[w])
                pipes.push_back(pollfd{pool[w].pipe, POLLIN, 0});
        }
        const timespec moment{0, 50000};
        if (ppoll(pipes.data(), pipes.size(), &moment, nullptr) <= 0 || claims.Owner(i))
            continue;
        for (const pollfd& pipe : pipes) {
            if ((pipe.revents & (POLLHUP | POLLERR)) && !(pipe.revents & POLLIN)) {
                for (size_t w = 0; w < pool.size(); ++w) {
                    if (pool[w].pipe == pipe.fd && !dead[w])
                        bury(w);
                }
            }
        }
    }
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
    // A worker takes a run of neighbouring files at a time, so that the files of a folder go to
    // a few workers (each reads the folder's names once, where maps are looked for): this long
    // at most, and shorter where the worker's records are large.
    const size_t run = std::clamp<size_t>(count / (workers * 8), 1, 64);
    CClaims claims;
    if (!claims.Map(count)) {
        error = std::string("cannot start a job: ") + std::strerror(errno);
        return false;
    }
    std::vector<Worker> pool;
    flush();
    for (size_t w = 0; w < workers; ++w) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            error = std::string("cannot start a job: ") + std::strerror(errno);
            break;
        }
        // A worker runs ahead of the parent by what its pipe holds: with a pipe of a few records,
        // it waits to be woken at nearly every file, and on a busy machine each wake waits for a
        // processor. As large as a process may ask (the system's default bound, 1 MiB), or as is.
        fcntl(ends[1], F_SETPIPE_SZ, PIPE_BYTES);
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
            RunWorker(static_cast<uint32_t>(w + 1), claims, run, count, work, ends[1]);
        }
        close(ends[1]);
        pool.push_back(Worker{pid, ends[0]});
        fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    }
    if (pool.size() < workers) {
        for (Worker& worker : pool) {
            kill(worker.pid, SIGKILL);
            close(worker.pipe);
            waitpid(worker.pid, nullptr, 0);
        }
        return false;
    }
    // The records come in the files' order: file i from the worker that took it, whose pipe
    // holds it back until its turn, so that memory holds no more than a pipe's worth a worker.
    std::vector<CPipeReader> readers;
    readers.reserve(workers);
    for (const Worker& worker : pool)
        readers.emplace_back(worker.pipe, flush);
    std::vector<bool> dead(workers, false);
    size_t living = workers;
    std::vector<std::string> deaths(workers);
    std::string lastDeath;
    const auto bury = [&](size_t w) {
        dead[w] = true;
        --living;
        close(pool[w].pipe);
        // A worker whose pipe ended is dead or dying; one that said something else than its
        // next file's record is stopped, so that the wait for it cannot hang.
        kill(pool[w].pid, SIGKILL);
        deaths[w] = lastDeath = HowItEnded(pool[w].pid);
    };
    // One result and output for all the files, so that their memory is made once.
    JobResult result;
    JobOutput output;
    for (size_t i = 0; i < count; ++i) {
        result.status = 2;
        result.extra.clear();
        output.out.clear();
        output.err.clear();
        const uint32_t owner = WaitForOwner(claims, i, pool, dead, living, bury, flush);
        if (owner == 0) {
            // Every worker died before any took this file.
            output.err = lastDeath + "\n";
        } else if (dead[owner - 1]) {
            // Its worker died on a file before it in the run it took.
            output.err = deaths[owner - 1] + "\n";
        } else if (!NextRecord(readers[owner - 1], i, result, output)) {
            // It died on this file: the file failed, the others go on.
            bury(owner - 1);
            result.status = 2;
            result.extra.clear();
            output.out.clear();
            output.err = lastDeath + "\n";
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
