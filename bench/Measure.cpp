#include "bench/Measure.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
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
    while (std::getline(status, line))
        if (line.compare(0, n, name) == 0 && line[n] == ':')
            return std::atoll(line.c_str() + n + 1) * 1024;
    return 0;
}

void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

MemoryUse MeasureMemory(const std::function<uint64_t()>& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    pid_t pid = fork();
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
        _exit(wrote == sizeof use ? 0 : 1);
    }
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

double TimeProcess(const std::vector<std::string>& argv)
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
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return Seconds(end - start);
}

} // namespace bench
