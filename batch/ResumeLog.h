// What a stopped run had done: the files a JSON Lines output of the same command holds, each with
// the size and modification time it had then. A file found there unchanged is skipped when the
// run goes on; one that changed since, or that the log does not hold whole, is worked on again.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class CResumeLog {
public:
    // False with the reason when LOG cannot be read; a log that does not exist yet is empty, so
    // that one command line serves the first run and the runs after it.
    bool Read(const std::string& path, std::string& error);
    // Whether the log holds file with its current size and modification time.
    bool Holds(const std::string& file) const;
    size_t Size() const { return m_done.size(); }

private:
    // file -> (size, modification time in nanoseconds)
    std::map<std::string, std::pair<int64_t, int64_t>> m_done;
};

// A file's modification time in nanoseconds since the epoch, as the commands' JSON gives it
// (mtime_ns); -1 when it cannot be had.
int64_t ModificationTime(const std::string& file);
