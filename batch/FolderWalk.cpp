#include "batch/FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// An entry of a folder that the walk keeps, by the key that puts it in its place among the
// paths: a folder's paths all begin with its name and a slash, and no name holds a slash, so
// entries sorted by name (a folder's with a slash after it) walk out in the order of the paths,
// and the whole list needs no sort of its long paths.
struct Entry {
    std::string key;
    bool folder;
};

class CFolderWalk {
public:
    CFolderWalk(const std::string& top, bool followLinks, std::vector<BatchFile>& found, std::vector<std::string>& problems)
        : m_top(top), m_followLinks(followLinks), m_found(found), m_problems(problems)
    {
    }

    void Walk(const std::string& relative)
    {
        const std::string folder = relative.empty() ? m_top : Join(m_top, relative);
        DIR* dir = opendir(folder.c_str());
        if (!dir) {
            m_problems.push_back(folder + ": " + std::strerror(errno));
            return;
        }
        // Folders met on the way (device and inode) guard against a loop of followed links.
        struct stat self {};
        if (fstat(dirfd(dir), &self) == 0 && !m_seen.insert({self.st_dev, self.st_ino}).second) {
            closedir(dir);
            return;
        }
        std::vector<Entry> entries;
        Read(dir, entries);
        if (errno != 0)
            m_problems.push_back(folder + ": " + std::strerror(errno));
        closedir(dir);
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
        for (Entry& entry : entries) {
            std::string below = relative.empty() ? std::move(entry.key) : relative + "/" + entry.key;
            if (entry.folder) {
                below.pop_back();
                Walk(below);
            } else {
                m_found.push_back(BatchFile{Join(m_top, below), std::move(below), true});
            }
        }
    }

private:
    // The folder's folders and scene files; errno set where the reading failed.
    void Read(DIR* dir, std::vector<Entry>& entries)
    {
        const int fd = dirfd(dir);
        errno = 0;
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
                errno = 0;
                continue;
            }
            // The type as the folder gives it, so that most names need no stat of their own: a
            // stat a name costs more than reading the folder. A file system that gives none, and
            // a link to follow, are asked; a name that is neither a folder nor a scene's needs no
            // answer.
            bool isFolder = entry->d_type == DT_DIR;
            bool isFile = entry->d_type == DT_REG;
            if (entry->d_type == DT_UNKNOWN || (entry->d_type == DT_LNK && m_followLinks)) {
                struct stat st {};
                const bool known = fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                                   (!S_ISLNK(st.st_mode) || (m_followLinks && fstatat(fd, name, &st, 0) == 0));
                isFolder = known && S_ISDIR(st.st_mode);
                isFile = known && S_ISREG(st.st_mode);
            }
            if (isFolder)
                entries.push_back(Entry{std::string(name) + "/", true});
            else if (isFile && IsSceneFileName(name))
                entries.push_back(Entry{name, false});
            errno = 0;
        }
    }

    const std::string& m_top;
    const bool m_followLinks;
    std::vector<BatchFile>& m_found;
    std::vector<std::string>& m_problems;
    std::set<std::pair<dev_t, ino_t>> m_seen;
};

} // namespace

void WalkFolder(const std::string& top, bool followLinks, std::vector<BatchFile>& found, std::vector<std::string>& problems)
{
    CFolderWalk(top, followLinks, found, problems).Walk(std::string());
}
