/*
 * Turns the JSON Lines output of an earlier run into a map from file name to size and modification
 * time, and tells of a file whether its stat still gives both. Read fills the map and Holds only
 * looks in it, so Read comes first; until then, no file is held. Both sides count whole
 * nanoseconds, so a difference of one is enough to have a file worked on again.
 */
#include "batch/ResumeLog.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>

#include <sys/stat.h>

int64_t ModificationTime(const std::string& file)
{
    struct stat st {};
    if (stat(file.c_str(), &st) != 0)
        return -1;
    // Widened before the multiplication, so the product is taken in 64 bits: 5 s and 20 ns give
    // 5000000020.
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool CResumeLog::Read(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT)
            return true;
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        // A line the stopped run was writing when it stopped is cut: not parsed, not held.
        const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        if (!object.is_object())
            continue;
        // A file that could not be read, or whose repair failed, is done again.
        const auto readable = object.find("readable");
        const auto status = object.find("status");
        if ((readable != object.end() && *readable == false) || (status != object.end() && *status == 2))
            continue;
        const auto file = object.find("file");
        auto size = object.find("file_size");
        if (size == object.end())
            size = object.find("size");  // kivrel-repair's summary
        const auto time = object.find("mtime_ns");
        if (file == object.end() || size == object.end() || time == object.end() || !file->is_string() ||
            !size->is_number_integer() || !time->is_number_integer())
            continue;
        // Assigning lets the last usable line for a name replace the ones before it.
        m_done[file->get<std::string>()] = {size->get<int64_t>(), time->get<int64_t>()};
    }
    // getline stops at the end of the file and on a read error alike; only bad() tells them apart.
    if (in.bad()) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool CResumeLog::Holds(const std::string& file) const
{
    const auto done = m_done.find(file);
    if (done == m_done.end())
        return false;
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int64_t time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return done->second.first == static_cast<int64_t>(st.st_size) && done->second.second == time;
}
