/*
 * Measures work in separate processes: memory growth in a forked child, time and peak memory in a
 * spawned program. Programs start through a launcher process once StartLauncher has run, and
 * directly from the caller before that. The launcher serves one request at a time over a pair of
 * pipes, so an answer needs no tag to match its request. StartLauncher belongs early, while the
 * process is small, because Linux carries the resident peak across exec into the figure read for
 * the program.
 */
#include "bench/Measure.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

// The kernel gives the fields in kB.
int64_t StatusField(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(name);
    // The colon must follow at once, so a name that merely begins a longer field's name does not
    // match. "VmHWM:  2048 kB" gives 2048 * 1024 = 2097152; a field that is not found gives 0.
    while (std::getline(status, line))
        if (line.compare(0, n, name) == 0 && line[n] == ':')
            return std::atoll(line.c_str() + n + 1) * 1024;
    return 0;
}

void ResetPeakMemory()
{
    // Writing 5 here makes Linux lower VmHWM to the current resident size. The temporary stream
    // flushes and closes at the end of the statement, so the reset is done on return.
    std::ofstream("/proc/self/clear_refs") << "5";
}

MemoryUse MeasureMemory(const std::function<uint64_t()>& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    pid_t pid = fork();
    // The work runs in the child, so whatever it allocates vanishes with it and the next
    // measurement starts from the parent's unchanged memory.
    if (pid == 0) {
        close(fds[0]);
        ResetPeakMemory();  // so that the peak below is this work's
        MemoryUse use;
        const int64_t before = StatusField("VmHWM");
        const int64_t stackBefore = StatusField("VmStk");
        use.count = work();
        use.peakAdded = StatusField("VmHWM") - before;
        use.stackAdded = StatusField("VmStk") - stackBefore;
        ssize_t wrote = write(fds[1], &use, sizeof use);
        // _exit skips the exit handlers and leaves stdio buffers copied from the parent unflushed,
        // so pending output is not printed twice.
        _exit(wrote == sizeof use ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies before writing makes the read below
    // return 0 instead of blocking.
    close(fds[1]);
    MemoryUse use;
    ssize_t got = read(fds[0], &use, sizeof use);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != sizeof use || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the measured child failed");
    return use;
}

namespace {

ProcessRun Spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProcessRun run;
    if (error != 0)
        return run;
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.seconds = Seconds(std::chrono::steady_clock::now() - start);
    run.peakRss = static_cast<int64_t>(usage.ru_maxrss) * 1024;  // given in KiB
    // Death by a signal becomes -1, which TimeProcess rejects; a nonzero exit code still counts as
    // a timed run.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A pipe may deliver fewer bytes than asked, hence the loop. End of input and an error both give
// false; a size of 0 succeeds without reading.
bool ReadAll(int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size) {
        const ssize_t got = read(fd, bytes, size);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*>(data);
    while (size) {
        const ssize_t wrote = write(fd, bytes, size);
        if (wrote <= 0)
            return false;
        bytes += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

// The launcher's ends of its two pipes, as the benchmark sees them; -1 while there is none.
int g_toLauncher = -1;
int g_fromLauncher = -1;

// A request is the words' count, then each word's length and bytes; the answer a ProcessRun.
[[noreturn]] void LauncherLoop(int in, int out)
{
    for (;;) {
        uint32_t count;
        // End of input between requests is the normal way out; inside a request it is a failure.
        if (!ReadAll(in, &count, sizeof count))
            _exit(0);
        std::vector<std::string> argv(count);
        for (std::string& word : argv) {
            uint32_t length;
            if (!ReadAll(in, &length, sizeof length))
                _exit(1);
            word.resize(length);
            if (!ReadAll(in, word.data(), length))
                _exit(1);
        }
        const ProcessRun run = Spawn(argv);
        // The struct travels as raw bytes, which works because both ends are forks of one program
        // and share its layout.
        if (!WriteAll(out, &run, sizeof run))
            _exit(1);
    }
}

} // namespace

void StartLauncher()
{
    int requests[2], answers[2];
    if (pipe(requests) != 0 || pipe(answers) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        // If the launcher kept its copy of this write end, its own request pipe would never read
        // as closed and it would not exit.
        close(requests[1]);
        close(answers[0]);
        LauncherLoop(requests[0], answers[1]);
    }
    close(requests[0]);
    close(answers[1]);
    // The launcher ends when the benchmark does: its request pipe then reads as closed.
    g_toLauncher = requests[1];
    g_fromLauncher = answers[0];
}

ProcessRun RunProcess(const std::vector<std::string>& argv)
{
    if (g_toLauncher < 0)
        return Spawn(argv);
    // For the words "a" and "bc" the request is 4 + (4 + 1) + (4 + 2) = 15 bytes.
    std::string request;
    const auto word = [&](const void* data, size_t size) { request.append(static_cast<const char*>(data), size); };
    const uint32_t count = static_cast<uint32_t>(argv.size());
    word(&count, sizeof count);
    for (const std::string& arg : argv) {
        const uint32_t length = static_cast<uint32_t>(arg.size());
        word(&length, sizeof length);
        word(arg.data(), arg.size());
    }
    ProcessRun run;
    if (!WriteAll(g_toLauncher, request.data(), request.size()) || !ReadAll(g_fromLauncher, &run, sizeof run))
        throw std::runtime_error("the launcher is gone");
    return run;
}

double TimeProcess(const std::vector<std::string>& argv)
{
    const ProcessRun run = RunProcess(argv);
    if (run.status < 0)
        throw std::runtime_error("cannot run " + argv[0]);
    return run.seconds;
}

} // namespace bench
