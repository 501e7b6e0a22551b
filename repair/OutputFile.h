// Where the repaired copy is written before it becomes OUT: a temporary file in OUT's folder,
// made OUT only once it is whole and on disk, so that OUT is the whole copy or untouched. The
// temporary file has no name while it is written (O_TMPFILE), so that nothing is left behind
// however the program ends; where the file system cannot do that, it has a hidden name that a
// failure and the signals that end the program (SIGINT, SIGTERM, SIGHUP, SIGPIPE) remove.
// For standard output the copy goes through a temporary file too, since its lengths are set
// after the fact, and is then copied out.
#pragma once

#include <string>

class COutputFile {
public:
    COutputFile() = default;
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;
    ~COutputFile() { Discard(); }

    // Handlers that remove a named temporary file before the signal ends the program.
    static void InstallSignalHandlers();

    // Makes the temporary file for out ("-": standard output). False, with GetError, when it
    // cannot be made.
    bool Create(const std::string& out);
    int GetDescriptor() const { return m_fd; }
    // Puts the copy in place: flushed to disk and renamed over OUT (replace), or linked as OUT
    // only if no file has that name; for standard output, copied there. False, with GetError.
    bool Commit(bool replace);
    // Removes the temporary file.
    void Discard();
    const std::string& GetError() const { return m_error; }

private:
    bool Fail(const std::string& what, int error);
    bool CommitUnnamed(bool replace);
    bool CommitNamed(bool replace);
    bool CopyToStandardOutput();

    int m_fd = -1;
    bool m_named = false;      // the temporary file has a name (m_temp)
    bool m_stdout = false;
    std::string m_out;
    std::string m_folder;
    std::string m_temp;
    std::string m_error;
};
