#include "scene/FolderNames.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// A change to a folder sets its modification time to the time of the change, as the file
// system's clock gives it: coarse, and on some file systems to the second or two. A listing is
// trusted again only where the folder's time lies well before the listing was read, so that any
// change after the read gives it another time.
constexpr time_t TRUSTED_AFTER_SECONDS = 3;

struct Listing {
    std::string folder;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    bool trusted = false;
    std::vector<std::string> names;
};

} // namespace

const std::vector<std::string>& FolderNames(const std::string& folder)
{
    // Each thread its own: the window checks on a thread of its own beside the commands' one.
    thread_local Listing g_last;
    const char* path = folder.empty() ? "." : folder.c_str();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    struct stat st {};
    const bool known = stat(path, &st) == 0;
    if (known && g_last.trusted && g_last.folder == folder && g_last.device == st.st_dev && g_last.inode == st.st_ino &&
        g_last.modified.tv_sec == st.st_mtim.tv_sec && g_last.modified.tv_nsec == st.st_mtim.tv_nsec)
        return g_last.names;
    g_last = Listing{};
    g_last.folder = folder;
    if (known) {
        g_last.device = st.st_dev;
        g_last.inode = st.st_ino;
        g_last.modified = st.st_mtim;
        g_last.trusted = st.st_mtim.tv_sec + TRUSTED_AFTER_SECONDS < now.tv_sec;
    }
    // A folder of a million files is not searched past its first 100,000 names; sorted, so that
    // a search by letter case finds the same one each time.
    if (DIR* dir = opendir(path)) {
        while (const dirent* entry = readdir(dir)) {
            if (g_last.names.size() >= 100000)
                break;
            if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
                g_last.names.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    std::sort(g_last.names.begin(), g_last.names.end());
    return g_last.names;
}
