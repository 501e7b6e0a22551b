#include "repair/TempFiles.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace temp_files {

namespace {

constexpr char PREFIX[] = ".kivrel-repair-";
constexpr size_t PREFIX_LENGTH = sizeof PREFIX - 1;
constexpr char SUFFIX[] = ".tmp";
constexpr size_t SUFFIX_LENGTH = sizeof SUFFIX - 1;
constexpr size_t RANDOM_LENGTH = 6;
constexpr char g_letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

constexpr int g_endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The named temporary file, for the signal handler; noted only while g_tempSet.
char g_tempPath[PATH_MAX];
volatile sig_atomic_t g_tempSet = 0;
struct timespec g_start {};

void OnSignal(int signal)
{
    if (g_tempSet)
        unlink(g_tempPath);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void Note(const std::string& path)
{
    g_tempSet = 0;
    if (path.size() < sizeof g_tempPath) {
        std::memcpy(g_tempPath, path.c_str(), path.size() + 1);
        g_tempSet = 1;
    }
}

// Holds the ending signals back while a name is made and noted, so that a signal never finds
// a temporary file that is not noted, nor a noted name that is someone else's file.
class CSignalsHeld {
public:
    CSignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : g_endingSignals)
            sigaddset(&set, signal);
        sigprocmask(SIG_BLOCK, &set, &m_previous);
    }
    ~CSignalsHeld() { sigprocmask(SIG_SETMASK, &m_previous, nullptr); }

private:
    sigset_t m_previous;
};

// A fresh name in the pattern, in folder.
std::string RandomName(const std::string& folder)
{
    unsigned char bytes[RANDOM_LENGTH];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No random source: the time and the process, which still differ between runs.
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^ (static_cast<unsigned long long>(getpid()) << 32);
        for (unsigned char& byte : bytes) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            byte = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string name = folder + "/" + PREFIX;
    for (unsigned char byte : bytes)
        name += g_letters[byte % (sizeof g_letters - 1)];
    return name + SUFFIX;
}

bool Newer(const struct timespec& time, const struct timespec& than)
{
    return time.tv_sec > than.tv_sec || (time.tv_sec == than.tv_sec && time.tv_nsec > than.tv_nsec);
}

} // namespace

void Start()
{
    // The fine clock: a file's time is taken from a coarser one, or from this one, and is never
    // after this for a file written before the run began (on the coarse clock alone, a run killed
    // just before this one would leave a file of this very tick, or of a finer time after it).
    clock_gettime(CLOCK_REALTIME, &g_start);
    for (int signal : g_endingSignals) {
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

int CreateNamed(const std::string& folder, std::string& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = RandomName(folder);
        CSignalsHeld held;
        const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            // Held until the file is closed: a later run's RemoveStale leaves it alone. Another
            // run may have found it stale and removed it before the lock was taken: a file
            // whose name is no longer its own is given up for a new one.
            flock(fd, LOCK_EX);
            struct stat own, named;
            if (fstat(fd, &own) == 0 && own.st_nlink > 0 && lstat(path.c_str(), &named) == 0 &&
                named.st_dev == own.st_dev && named.st_ino == own.st_ino) {
                Note(path);
                return fd;
            }
            close(fd);
            continue;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

int CreateHidden(const std::string& folder)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = RandomName(folder);
        CSignalsHeld held;
        const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            unlink(path.c_str());
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool CanLink(int fd)
{
    return access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) == 0;
}

bool LinkNamed(int fd, const std::string& folder, std::string& path)
{
    flock(fd, LOCK_EX);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = RandomName(folder);
        CSignalsHeld held;
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            Note(path);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void Forget() { g_tempSet = 0; }

void Remove(const std::string& path)
{
    unlink(path.c_str());
    Forget();
}

bool IsTempName(const std::string& name)
{
    if (name.size() != PREFIX_LENGTH + RANDOM_LENGTH + SUFFIX_LENGTH || name.compare(0, PREFIX_LENGTH, PREFIX) != 0 ||
        name.compare(name.size() - SUFFIX_LENGTH, SUFFIX_LENGTH, SUFFIX) != 0)
        return false;
    for (size_t i = PREFIX_LENGTH; i < PREFIX_LENGTH + RANDOM_LENGTH; ++i)
        if (!std::strchr(g_letters, name[i]) || name[i] == '\0')
            return false;
    return true;
}

void RemoveStale(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsTempName(name))
            continue;
        const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st, now;
        // A run that is still writing its file holds the lock: only a file nobody holds, last
        // written before this run began, is left over from a run that ended without removing it.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && !Newer(st.st_mtim, g_start) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            unlinkat(dirFd, name.c_str(), 0);
        close(fd);
    }
    closedir(dir);
}

std::string SpoolFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

} // namespace temp_files
