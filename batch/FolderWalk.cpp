#include "batch/FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folders are read by several threads at once, as the file system serves them in parallel; more
// than this many gain nothing on one.
constexpr unsigned MOST_READERS = 8;

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A folder as read: its folders and scene files by the key that puts each in its place among the
// paths. A folder's paths all begin with its name and a slash, and no name holds a slash, so
// entries sorted by name (a folder's with a slash after it) walk out in the order of the paths,
// and the whole list needs no sort of its long paths.
struct Folder {
    struct Entry {
        std::string key;
        std::unique_ptr<Folder> folder;  // or the file:
        BatchFile file;
    };
    std::string relative;  // below the top folder
    std::vector<Entry> entries;
    std::vector<std::string> problems;
};

class CFolderWalk {
public:
    CFolderWalk(const std::string& top, bool followLinks) : m_top(top), m_followLinks(followLinks)
    {
        // With links followed, a folder met twice keeps the path it is met by first: one reader
        // meets folders in path order, from run to run the same.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        m_mostReaders = followLinks ? 1 : std::min(cores, MOST_READERS);
    }

    void Run(std::vector<BatchFile>& found, std::vector<std::string>& problems)
    {
        Folder top;
        m_waiting.push_back(&top);
        Read();
        std::vector<std::thread> readers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            readers = std::move(m_readers);
        }
        for (std::thread& reader : readers)
            reader.join();
        if (m_outOfMemory)
            throw std::bad_alloc();
        Gather(top, found, problems);
    }

private:
    // One reader: takes a waiting folder until none waits and no other reader may find more.
    void Read()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return !m_waiting.empty() || m_busy == 0; });
            if (m_waiting.empty())
                break;
            Folder* folder = m_waiting.back();
            m_waiting.pop_back();
            ++m_busy;
            lock.unlock();
            bool read = true;
            try {
                ReadFolder(*folder);
            } catch (const std::bad_alloc&) {
                read = false;
            }
            lock.lock();
            --m_busy;
            // Out of memory, the walk stops, and the caller is told once the readers are done.
            if (!read || m_outOfMemory) {
                m_outOfMemory = true;
                m_waiting.clear();
                m_wake.notify_all();
                continue;
            }
            try {
                // Last first, so that one reader takes them in path order, and a folder met
                // twice through followed links keeps the first of its paths.
                for (auto entry = folder->entries.rbegin(); entry != folder->entries.rend(); ++entry) {
                    if (entry->folder)
                        m_waiting.push_back(entry->folder.get());
                }
            } catch (const std::bad_alloc&) {
                m_outOfMemory = true;
                m_waiting.clear();
                m_wake.notify_all();
                continue;
            }
            // Another reader while folders wait that no reader is free for; a thread that cannot
            // be had leaves the walk to the readers there are.
            if (m_waiting.size() > 1 && m_readers.size() + 1 < m_mostReaders) {
                try {
                    m_readers.emplace_back([this] { Read(); });
                } catch (const std::exception&) {
                    m_mostReaders = 0;
                }
            }
            m_wake.notify_all();
        }
        m_wake.notify_all();
    }

    void ReadFolder(Folder& result)
    {
        const std::string path = result.relative.empty() ? m_top : Join(m_top, result.relative);
        DIR* dir = opendir(path.c_str());
        if (!dir) {
            result.problems.push_back(path + ": " + std::strerror(errno));
            return;
        }
        // Folders met on the way (device and inode) guard against a loop of followed links.
        struct stat self {};
        if (fstat(dirfd(dir), &self) == 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_seen.insert({self.st_dev, self.st_ino}).second) {
                closedir(dir);
                return;
            }
        }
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
            if (isFolder || (isFile && IsSceneFileName(name))) {
                std::string below = result.relative.empty() ? std::string(name) : result.relative + "/" + name;
                Folder::Entry kept;
                if (isFolder) {
                    kept.key = std::string(name) + "/";
                    kept.folder = std::make_unique<Folder>();
                    kept.folder->relative = std::move(below);
                } else {
                    kept.key = name;
                    kept.file = BatchFile{Join(m_top, below), std::move(below), true};
                }
                result.entries.push_back(std::move(kept));
            }
            errno = 0;
        }
        if (errno != 0)
            result.problems.push_back(path + ": " + std::strerror(errno));
        closedir(dir);
        std::sort(result.entries.begin(), result.entries.end(),
                  [](const Folder::Entry& a, const Folder::Entry& b) { return a.key < b.key; });
    }

    // The files in path order: each folder's entries in turn, a folder's own files where its key
    // puts them.
    static void Gather(Folder& folder, std::vector<BatchFile>& found, std::vector<std::string>& problems)
    {
        std::move(folder.problems.begin(), folder.problems.end(), std::back_inserter(problems));
        for (Folder::Entry& entry : folder.entries) {
            if (entry.folder)
                Gather(*entry.folder, found, problems);
            else
                found.push_back(std::move(entry.file));
        }
    }

    const std::string& m_top;
    const bool m_followLinks;
    unsigned m_mostReaders = 1;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::thread> m_readers;
    std::vector<Folder*> m_waiting;
    size_t m_busy = 0;
    bool m_outOfMemory = false;
    std::set<std::pair<dev_t, ino_t>> m_seen;
};

} // namespace

void WalkFolder(const std::string& top, bool followLinks, std::vector<BatchFile>& found, std::vector<std::string>& problems)
{
    CFolderWalk(top, followLinks).Run(found, problems);
}
