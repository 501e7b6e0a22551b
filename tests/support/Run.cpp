/*
 * Starts child programs with posix_spawn and turns the way they ended into one number. RunProgram
 * waits for the child and reads its output from two temporary files, and RunShell is the same with
 * a shell in front. StartProgram returns at once, and its result goes to WaitProgram, which
 * collects the process or kills it. Two checks that need no process, one on text and one on the
 * build, stand beside them.
 */
#include "tests/support/Run.h"

#include "tests/support/ChunkWriter.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace fixture {

RunResult RunProgram(const std::vector<std::string>& argv)
{
    // With files in place of pipes, a child can print any amount without blocking on a parent that
    // only waits. They are read after it has ended.
    TempFile out("", ".out");
    TempFile err("", ".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.Path().c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.Path().c_str(), O_WRONLY | O_TRUNC, 0);
    std::vector<char*> args;
    // The pointers borrow argv's strings, and the list must end in a null pointer. argv[0] has to
    // be a path, because posix_spawn does not search PATH.
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start " + argv[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    RunResult result;
    // An exit with 3 gives 3, and an end by SIGKILL gives 128 + 9 = 137.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = ReadFile(out.Path());
    result.err = ReadFile(err.Path());
    return result;
}

RunResult RunShell(const std::string& line, const std::vector<std::string>& words)
{
    std::vector<std::string> argv{"/bin/sh", "-c", line};
    argv.insert(argv.end(), words.begin(), words.end());
    return RunProgram(argv);
}

int StartProgram(const std::vector<std::string>& argv, int in, int err)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets a duplicate; the caller's own descriptor stays open and is the caller's to
    // close.
    if (in >= 0)
        posix_spawn_file_actions_adddup2(&actions, in, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (err >= 0)
        posix_spawn_file_actions_adddup2(&actions, err, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

int WaitProgram(int pid, int timeoutMs)
{
    if (pid <= 0)
        return -1;
    int status = 0;
    // The time is counted in sleeps of 5 ms, not read from a clock. With timeoutMs 12 the process
    // is polled at 0, 5, 10 and 15, then killed; with 0 it is polled once.
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 5) {
        if (waited >= timeoutMs) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this wait ends, and it keeps the dead process from
            // staying a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(5000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool HoldsRawControl(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a plain char may be negative from 0x80 up and would fail the range
        // tests.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const unsigned char third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        // The ranges are U+0080 to U+009F, U+202A to U+202E and U+2066 to U+2069 in UTF-8. Bytes
        // past the end read as 0, so a sequence cut short matches none of them. Tab and carriage
        // return do count as controls here.
        if ((c < 0x20 && c != '\n') || c == 0x7F || (c == 0xC2 && next >= 0x80 && next < 0xA0) ||
            (c == 0xE2 && next == 0x80 && third >= 0xAA && third <= 0xAE) ||
            (c == 0xE2 && next == 0x81 && third >= 0xA6 && third <= 0xA9))
            return true;
    }
    return false;
}

// GCC defines the macro, while Clang answers through __has_feature. That test is nested because a
// preprocessor without __has_feature could not parse it on the same line.
bool UnderAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

} // namespace fixture
