#include "repair/OutputFile.h"

#include "repair/TempFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t Umask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// write until all is written; the system's error, or 0.
int WriteAll(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t wrote = write(fd, bytes, count);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return wrote < 0 ? errno : ENOSPC;
        bytes += wrote;
        count -= static_cast<size_t>(wrote);
    }
    return 0;
}

} // namespace

COutputFile::~COutputFile()
{
    Discard();
    if (m_stream >= 0 && m_stream != STDOUT_FILENO)
        close(m_stream);
}

bool COutputFile::Fail(const std::string& what, int error)
{
    m_error = what + ": " + std::strerror(error);
    return false;
}

bool COutputFile::Check(const std::string& out, bool force, const struct stat& input)
{
    m_out = out;
    const std::string shown = out == "-" ? std::string("the standard output") : out;
    const auto sameAsInput = [&](const struct stat& st) { return st.st_dev == input.st_dev && st.st_ino == input.st_ino; };
    if (out == "-") {
        struct stat st;
        if (fstat(STDOUT_FILENO, &st) != 0)
            return Fail("cannot write the standard output", errno);
        if (sameAsInput(st)) {
            m_error = "the standard output is FILE: FILE is never written";
            return false;
        }
        m_kind = STREAM;
        m_stream = STDOUT_FILENO;
        return true;
    }

    struct stat st;
    if (lstat(out.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return Fail("cannot write " + shown, errno);
        m_kind = NEW;
        m_target = out;
    } else {
        if (S_ISLNK(st.st_mode) && stat(out.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                m_error = shown + ": not written through a dangling symbolic link";
                return false;
            }
            return Fail("cannot write " + shown, errno);
        }
        if (sameAsInput(st)) {
            m_error = shown + " is FILE: FILE is never written";
            return false;
        }
        if (S_ISDIR(st.st_mode))
            return Fail(shown, EISDIR);
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))
            return CheckStream();
        if (!S_ISREG(st.st_mode)) {
            m_error = shown + ": not a regular file, a FIFO or a character device";
            return false;
        }
        if (!force) {
            m_error = shown + " exists (--force replaces it)";
            return false;
        }
        // The copy goes where the name leads: a link to OUT stays a link.
        char resolved[PATH_MAX];
        if (!realpath(out.c_str(), resolved))
            return Fail("cannot write " + shown, errno);
        m_kind = REPLACE;
        m_target = resolved;
        m_old = st;
    }
    m_folder = FolderOf(m_target);
    if (faccessat(AT_FDCWD, m_folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return Fail("cannot write in " + m_folder, errno);
    return true;
}

bool COutputFile::CheckStream()
{
    // Opened now, so that a FIFO waits for its reader, as cp's does, before the work is done.
    m_stream = open(m_out.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (m_stream < 0)
        return Fail("cannot write " + m_out, errno);
    if (isatty(m_stream)) {
        m_error = m_out + " is a terminal: the copy is not written to a terminal";
        return false;
    }
    m_kind = STREAM;
    return true;
}

bool COutputFile::Create(mode_t newMode)
{
    m_mode = newMode & 0777 & ~Umask();
    if (m_kind == STREAM) {
        // Copied out at the end: a file of its own in TMPDIR, never with a name for long.
        m_folder = temp_files::SpoolFolder();
        m_fd = open(m_folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd < 0)
            m_fd = temp_files::CreateHidden(m_folder);
        if (m_fd < 0)
            return Fail("cannot write in " + m_folder, errno);
        return true;
    }
    temp_files::RemoveStale(m_folder);
    // Unnamed where the file system can make one and /proc can link it, so that nothing is
    // left however the program ends; else named in the pattern.
    m_fd = open(m_folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd >= 0 && !temp_files::CanLink(m_fd)) {
        close(m_fd);
        m_fd = -1;
        errno = EOPNOTSUPP;
    }
    if (m_fd >= 0)
        return true;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return Fail("cannot write in " + m_folder, errno);
    m_fd = temp_files::CreateNamed(m_folder, m_temp);
    if (m_fd < 0)
        return Fail("cannot write in " + m_folder, errno);
    return true;
}

std::string COutputFile::WriteError(int error) const
{
    if (m_kind == STREAM)
        return "cannot write the copy in " + m_folder + ": " + std::strerror(error);
    return "cannot write " + m_out + ": " + std::strerror(error);
}

bool COutputFile::Finish()
{
    if (m_fd < 0)
        return false;
    if (m_kind == STREAM)
        return true;
    if (m_kind == REPLACE) {
        // As sed -i keeps them: the owner and group where permitted (the group alone where only
        // that is), then the mode, which a change of owner may have cleared set-id bits of.
        // Where neither is permitted, the copy is this user's, as a copy made by cp is.
        [[maybe_unused]] const bool kept = (m_old.st_uid == geteuid() && m_old.st_gid == getegid()) ||
                                           fchown(m_fd, m_old.st_uid, m_old.st_gid) == 0 ||
                                           fchown(m_fd, static_cast<uid_t>(-1), m_old.st_gid) == 0;
    }
    const mode_t mode = m_kind == REPLACE ? m_old.st_mode & 07777 : m_mode;
    if (fchmod(m_fd, mode) != 0 || fsync(m_fd) != 0)
        return Fail("cannot write " + m_out, errno);
    return true;
}

bool COutputFile::Place()
{
    if (m_fd < 0)
        return false;
    if (m_kind == STREAM) {
        if (!CopyOut())
            return false;
        m_placed = true;
        return true;
    }
    if (m_kind == NEW) {
        // Linked only where no file has the name: a file another program made meanwhile stays.
        const int linked = m_temp.empty() ? linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(m_fd)).c_str(), AT_FDCWD,
                                                   m_target.c_str(), AT_SYMLINK_FOLLOW)
                                          : link(m_temp.c_str(), m_target.c_str());
        if (linked != 0) {
            if (errno == EEXIST) {
                m_error = m_out + " exists (--force replaces it)";
                return false;
            }
            return Fail("cannot write " + m_out, errno);
        }
        if (!m_temp.empty()) {
            temp_files::Remove(m_temp);
            m_temp.clear();
        }
        m_placed = true;
        return true;
    }
    // A rename needs a name: an unnamed copy gets one in the pattern first.
    if (m_temp.empty() && !temp_files::LinkNamed(m_fd, m_folder, m_temp)) {
        m_temp.clear();
        return Fail("cannot write " + m_out, errno);
    }
    // The folder is not flushed after the rename: OUT is whole or as it was either way, and a
    // crash just after may only leave it as it was.
    if (rename(m_temp.c_str(), m_target.c_str()) != 0)
        return Fail("cannot write " + m_out, errno);
    temp_files::Forget();
    m_temp.clear();
    m_placed = true;
    return true;
}

void COutputFile::TakeBack()
{
    if (m_kind != NEW || !m_placed || m_fd < 0)
        return;
    struct stat copy, there;
    if (fstat(m_fd, &copy) == 0 && lstat(m_target.c_str(), &there) == 0 && copy.st_dev == there.st_dev &&
        copy.st_ino == there.st_ino)
        unlink(m_target.c_str());
    m_placed = false;
}

void COutputFile::Discard()
{
    if (!m_temp.empty()) {
        temp_files::Remove(m_temp);
        m_temp.clear();
    }
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

bool COutputFile::CopyOut()
{
    const std::string shown = m_out == "-" ? std::string("the standard output") : m_out;
    static char block[1 << 16];
    for (off_t offset = 0;;) {
        const ssize_t got = pread(m_fd, block, sizeof block, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Fail("cannot read the copy back", errno);
        if (got == 0)
            return true;
        offset += got;
        if (const int error = WriteAll(m_stream, block, static_cast<size_t>(got)))
            return Fail("cannot write " + shown, error);
    }
}
