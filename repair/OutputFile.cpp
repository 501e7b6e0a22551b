#include "repair/OutputFile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The named temporary file, for the signal handler; empty when there is none.
char g_tempPath[PATH_MAX];
volatile sig_atomic_t g_tempSet = 0;

void OnSignal(int signal)
{
    if (g_tempSet)
        unlink(g_tempPath);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void SetTemp(const std::string& path)
{
    g_tempSet = 0;
    if (path.size() < sizeof g_tempPath) {
        std::memcpy(g_tempPath, path.c_str(), path.size() + 1);
        g_tempSet = 1;
    }
}

void ClearTemp() { g_tempSet = 0; }

// Holds the ending signals back while a name is made and noted, so that a signal never finds
// a temporary file that is not noted, nor a noted name that is someone else's file.
class CSignalsHeld {
public:
    CSignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            sigaddset(&set, signal);
        sigprocmask(SIG_BLOCK, &set, &m_previous);
    }
    ~CSignalsHeld() { sigprocmask(SIG_SETMASK, &m_previous, nullptr); }

private:
    sigset_t m_previous;
};

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name in folder that is not taken yet, hidden, after OUT's.
std::string TempName(const std::string& folder, const std::string& out)
{
    static std::mt19937 random(static_cast<unsigned>(getpid()) ^ std::random_device{}());
    char tail[16];
    std::snprintf(tail, sizeof tail, ".%06x", static_cast<unsigned>(random() & 0xFFFFFF));
    std::string base = BaseOf(out);
    if (base.size() > 200)
        base.resize(200);
    return folder + "/." + base + tail + ".tmp";
}

mode_t CreationMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

void COutputFile::InstallSignalHandlers()
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

bool COutputFile::Fail(const std::string& what, int error)
{
    m_error = what + ": " + std::strerror(error);
    return false;
}

bool COutputFile::Create(const std::string& out)
{
    m_stdout = out == "-";
    m_out = out;
    if (m_stdout) {
        const char* tmp = std::getenv("TMPDIR");
        m_folder = tmp && *tmp ? tmp : "/tmp";
    } else {
        m_folder = FolderOf(out);
    }
    m_fd = open(m_folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (m_fd >= 0)
        return true;
    const int unnamedError = errno;
    if (unnamedError != EOPNOTSUPP && unnamedError != EISDIR && unnamedError != EINVAL)
        return Fail("cannot write in " + m_folder, unnamedError);
    // A file system without unnamed files: a hidden name, removed on every way out.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp = TempName(m_folder, m_stdout ? std::string("kivrel-repair") : out);
        CSignalsHeld held;
        m_fd = open(m_temp.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, CreationMode());
        if (m_fd >= 0) {
            SetTemp(m_temp);
            m_named = true;
            if (m_stdout) {
                unlink(m_temp.c_str());
                m_named = false;
                ClearTemp();
            }
            return true;
        }
        if (errno != EEXIST)
            return Fail("cannot write in " + m_folder, errno);
    }
    return Fail("cannot write in " + m_folder, EEXIST);
}

bool COutputFile::Commit(bool replace)
{
    if (m_fd < 0)
        return false;
    if (m_stdout) {
        const bool copied = CopyToStandardOutput();
        Discard();
        return copied;
    }
    if (fsync(m_fd) != 0) {
        const int error = errno;
        Discard();
        return Fail("cannot write " + m_out, error);
    }
    // The folder is not flushed after the rename: OUT is whole or untouched either way, and a
    // crash just after may only leave it untouched.
    const bool done = m_named ? CommitNamed(replace) : CommitUnnamed(replace);
    if (!done)
        Discard();
    return done;
}

bool COutputFile::CommitUnnamed(bool replace)
{
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    if (!replace) {
        // Linked only where no file has the name: OUT is never replaced by accident.
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_out.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return Fail(errno == EEXIST ? m_out + " exists (--force replaces it)" : "cannot write " + m_out, errno);
        close(m_fd);
        m_fd = -1;
        return true;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp = TempName(m_folder, m_out);
        {
            CSignalsHeld held;
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                SetTemp(m_temp);
                m_named = true;
            }
        }
        if (m_named)
            return CommitNamed(true);
        if (errno != EEXIST)
            return Fail("cannot write " + m_out, errno);
    }
    return Fail("cannot write " + m_out, EEXIST);
}

bool COutputFile::CommitNamed(bool replace)
{
    if (replace) {
        if (rename(m_temp.c_str(), m_out.c_str()) != 0)
            return Fail("cannot write " + m_out, errno);
    } else {
        if (link(m_temp.c_str(), m_out.c_str()) != 0)
            return Fail(errno == EEXIST ? m_out + " exists (--force replaces it)" : "cannot write " + m_out, errno);
        unlink(m_temp.c_str());
    }
    ClearTemp();
    m_named = false;
    close(m_fd);
    m_fd = -1;
    return true;
}

bool COutputFile::CopyToStandardOutput()
{
    static char block[1 << 16];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(m_fd, block, sizeof block, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Fail("cannot read the copy back", errno);
        if (got == 0)
            return true;
        offset += got;
        for (ssize_t done = 0; done < got;) {
            const ssize_t wrote = write(STDOUT_FILENO, block + done, static_cast<size_t>(got - done));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return Fail("cannot write the standard output", wrote < 0 ? errno : ENOSPC);
            done += wrote;
        }
    }
}

void COutputFile::Discard()
{
    if (m_named) {
        unlink(m_temp.c_str());
        ClearTemp();
        m_named = false;
    }
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}
