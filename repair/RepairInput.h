// FILE as kivrel-repair reads it: the walk's stream, from which the copy's bytes come too. A named
// FILE, and a regular file on standard input, are read where they lie (standard input from
// where its offset stands, as cat reads it). Any other standard input (a pipe, a device) is
// spooled into a temporary file, but only as far as a repair needs: its first 6 bytes when they are not a 3DS root's header; else the
// root's bytes and what follows them up to the stream's size limit (a root whose length is too
// small for its children is weighed against them), the rest counted and not kept.
#pragma once

#include "platform/core/FileStream.h"

#include <string>

#include <sys/stat.h>

class CRepairInput {
public:
    CRepairInput() = default;
    CRepairInput(const CRepairInput&) = delete;
    CRepairInput& operator=(const CRepairInput&) = delete;
    ~CRepairInput();
    // Opens FILE, "-" for standard input (closed: whether it was closed at the start). False,
    // with GetError, the reason alone.
    bool Open(const std::string& file, bool closed);
    // The file's identity, for OUT is never FILE.
    const struct stat& GetStatus() const { return m_status; }
    // A new OUT's mode, as cp gives it: FILE's permission bits (0666 for what is not a file),
    // before the umask.
    mode_t GetNewMode() const;
    // Spools standard input where it must be, once OUT is known to be writable. False, with
    // GetError.
    bool Load();
    CFileStream& GetWalkStream() { return m_walk; }
    // A descriptor of what the walk's stream reads, and the offset its 0 stands at, for a
    // second look (the weighing's); -1 where there is none.
    int GetDescriptor() const { return m_fd; }
    LONGLONG GetBase() const { return m_base; }
    // Whether the size the streams have is the input's: false where the spool stopped before
    // standard input ended.
    bool IsWhole() const { return m_whole; }
    const std::string& GetError() const { return m_error; }

private:
    bool Adopt(int fd);
    bool Spool();
    bool Fail(const std::string& what, int error);

    struct stat m_status {};
    bool m_spool = false;
    bool m_whole = true;
    CFileStream m_walk;
    int m_fd = -1;
    LONGLONG m_base = 0;
    std::string m_error;
};
