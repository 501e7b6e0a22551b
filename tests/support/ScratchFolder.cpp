/*
 * Makes a new folder under /tmp for each object and deletes it with its whole tree when the object
 * goes.
 */
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <dirent.h>
#include <ftw.h>
#include <unistd.h>

namespace fixture {

ScratchFolder::ScratchFolder()
{
    // An array, not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char pattern[] = "/tmp/kivrel-scratch-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make a scratch folder");
    m_path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // Deepest first, links as themselves: what a test left (a FIFO, a device node) goes too.
    const auto removeOne = [](const char* path, const struct stat*, int, FTW*) {
        remove(path);
        // Going on after a failed remove lets the rest still be deleted.
        return 0;
    };
    nftw(m_path.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

std::vector<std::string> ScratchFolder::Names() const
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list. Names in subfolders are not listed.
    if (DIR* dir = opendir(m_path.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace fixture
