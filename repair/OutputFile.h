// Where the repaired copy goes, and how it gets there so that OUT is the whole copy or as it
// was. What OUT names is looked at before anything is read:
// - nothing: the copy becomes OUT by a link made only if no file has taken the name meanwhile;
// - a regular file (or a symbolic link to one, which is followed: the link stays, its target
//   gets the copy): replaced only with --force, by a rename over it, the copy given OUT's mode
//   and, where permitted, its owner and group; OUT's other hard links keep the old bytes;
// - a FIFO or a character device (/dev/null, a pipe named by /dev/stdout), or standard output:
//   written into, as cp writes into one, never unlinked or renamed over; a terminal is refused;
// - anything else (a folder, a dangling link, a block device, a socket) is refused.
// The copy is written into a temporary file first (temp_files), in OUT's folder or, for what is
// written into, in TMPDIR, since its lengths are set after the fact.
#pragma once

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

class COutputFile {
public:
    enum Kind {
        NONE,     // not checked yet
        NEW,      // no file has OUT's name
        REPLACE,  // a regular file, replaced
        STREAM,   // standard output, a FIFO or a character device, written into
    };

    COutputFile() = default;
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;
    ~COutputFile();

    // Looks at out ("-": standard output) before anything is read: whether it may be written,
    // and how. input: FILE's own status, for OUT is never FILE. False, with GetError.
    bool Check(const std::string& out, bool force, const struct stat& input);
    // Makes the temporary file; newMode: a new OUT's mode, before the umask. False, with GetError.
    bool Create(mode_t newMode);
    int GetDescriptor() const { return m_fd; }
    Kind GetKind() const { return m_kind; }

    // The copy flushed to disk with its mode (and for REPLACE, OUT's owner and group).
    bool Finish();
    // The copy becomes OUT: linked (NEW), renamed over OUT (REPLACE), or copied out (STREAM).
    bool Place();
    // NEW, after Place: OUT removed again, where it is still the copy, so that OUT is absent as
    // it was.
    void TakeBack();
    // The temporary file removed; what was placed stays.
    void Discard();
    const std::string& GetError() const { return m_error; }
    // What to say when the copy cannot be written into the temporary file (a full disk): OUT's
    // fault, or for what is written into, TMPDIR's.
    std::string WriteError(int error) const;

private:
    bool Fail(const std::string& what, int error);
    bool CheckStream();
    bool CopyOut();

    Kind m_kind = NONE;
    std::string m_out;     // as given
    std::string m_target;  // the file that gets the copy: OUT, or the target of OUT's link
    std::string m_folder;  // where the temporary file goes
    std::string m_temp;    // its name, while it has one
    struct stat m_old {};  // REPLACE: OUT as it was
    mode_t m_mode = 0;     // NEW: the copy's mode
    int m_fd = -1;         // the temporary file
    int m_stream = -1;     // STREAM: what is written into
    bool m_placed = false;
    std::string m_error;
};
