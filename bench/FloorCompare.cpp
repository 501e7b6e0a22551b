/*
 * Starts a program with its standard output on a pipe, then lets the floor drive the comparison:
 * for each block the floor hands over, the callback reads as many bytes from the pipe and looks
 * for the first mismatch. The byte count and the difference text carry over from block to block.
 */
#include "bench/FloorCompare.h"

#include <algorithm>
#include <cstddef>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

std::string CompareWithFloor(const std::vector<std::string>& argv, const FloorRun& floor, uint64_t& bytes)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& arg : words)
        args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid;
    const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or read would never report the end of output.
    close(fds[1]);
    if (error != 0) {
        close(fds[0]);
        return "cannot start " + argv[0];
    }
    bytes = 0;
    std::string difference;
    std::vector<char> theirs;
    floor([&](std::string_view block) {
        // After the first difference the floor still runs to its end, but its blocks are ignored.
        if (!difference.empty())
            return;
        theirs.resize(block.size());
        size_t got = 0;
        while (got < block.size()) {
            const ssize_t n = read(fds[0], theirs.data() + got, block.size() - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        const size_t same = static_cast<size_t>(
            std::mismatch(block.begin(), block.begin() + static_cast<ptrdiff_t>(got), theirs.begin()).first - block.begin());
        // Output that stops early also lands here, as same cannot exceed got.
        if (same < block.size())
            difference = "they part at byte " + std::to_string(bytes + same);
        bytes += same;
    });
    char extra;
    if (difference.empty() && read(fds[0], &extra, 1) == 1)
        difference = "the program prints more, from byte " + std::to_string(bytes);
    // Closed before waiting, so a program with output left gets a broken pipe instead of blocking
    // forever on a full one.
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return difference;
}

} // namespace bench
