#include "batch/FileList.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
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

// Every *.3ds file below folder, its path relative to the top folder in relative; folders met on
// the way (device and inode) guard against a loop of followed links.
void Walk(const std::string& top, const std::string& relative, const FileListOptions& options,
          std::set<std::pair<dev_t, ino_t>>& seen, std::vector<BatchFile>& found, std::vector<std::string>& problems)
{
    const std::string folder = relative.empty() ? top : Join(top, relative);
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        problems.push_back(folder + ": " + std::strerror(errno));
        return;
    }
    struct stat self {};
    if (fstat(dirfd(dir), &self) == 0 && !seen.insert({self.st_dev, self.st_ino}).second) {
        closedir(dir);
        return;
    }
    // The folder's entries with their types as the folder gives them, so that most need no
    // stat of their own: a stat a name costs more than the walk of a folder of small files.
    std::vector<std::pair<std::string, unsigned char>> entries;
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries.emplace_back(entry->d_name, entry->d_type);
        errno = 0;
    }
    if (errno != 0)
        problems.push_back(folder + ": " + std::strerror(errno));
    const int fd = dirfd(dir);
    for (const auto& [name, type] : entries) {
        bool isFolder = type == DT_DIR;
        bool isFile = type == DT_REG;
        // A file system that gives no type, or a link, is asked; a name that is neither a folder
        // nor a scene's needs no answer.
        if (type == DT_UNKNOWN || (type == DT_LNK && options.followLinks)) {
            struct stat st {};
            if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;  // gone since the folder was read
            if (S_ISLNK(st.st_mode) && (!options.followLinks || fstatat(fd, name.c_str(), &st, 0) != 0))
                continue;
            isFolder = S_ISDIR(st.st_mode);
            isFile = S_ISREG(st.st_mode);
        }
        const std::string below = relative.empty() ? name : relative + "/" + name;
        if (isFolder)
            Walk(top, below, options, seen, found, problems);
        else if (isFile && IsSceneFileName(name))
            found.push_back(BatchFile{Join(top, below), below, true});
    }
    closedir(dir);
}

// The names of a list, each ended by a newline (or a NUL); an empty name is skipped, and the
// last name needs no end.
void ReadList(const std::string& list, const FileListOptions& options, FileList& result)
{
    int fd = STDIN_FILENO;
    if (list != "-") {
        fd = open(list.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            result.problems.push_back(list + ": " + std::strerror(errno));
            return;
        }
    } else {
        result.readStandardInput = true;
    }
    const char end = options.nulSeparated ? '\0' : '\n';
    std::string name;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.problems.push_back((list == "-" ? std::string("standard input") : list) + ": " + std::strerror(errno));
            break;
        }
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] != end) {
                name += buffer[i];
            } else if (!name.empty()) {
                result.files.push_back(BatchFile{name, name, false});
                name.clear();
            }
        }
    }
    if (!name.empty())
        result.files.push_back(BatchFile{name, name, false});
    if (fd != STDIN_FILENO)
        close(fd);
}

} // namespace

bool IsSceneFileName(std::string_view name)
{
    if (name.size() < 5)  // a name before the ending
        return false;
    const std::string_view tail = name.substr(name.size() - 4);
    return tail[0] == '.' && tail[1] == '3' && (tail[2] == 'd' || tail[2] == 'D') && (tail[3] == 's' || tail[3] == 'S');
}

bool ParseShard(std::string_view text, unsigned& index, unsigned& count)
{
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return false;
    unsigned i = 0;
    unsigned n = 0;
    const char* first = text.data();
    const auto [endI, errI] = std::from_chars(first, first + slash, i);
    const auto [endN, errN] = std::from_chars(first + slash + 1, first + text.size(), n);
    if (errI != std::errc() || errN != std::errc() || endI != first + slash || endN != first + text.size() || slash == 0 ||
        slash + 1 == text.size())
        return false;
    if (n == 0 || i == 0 || i > n)
        return false;
    index = i;
    count = n;
    return true;
}

FileList CollectFiles(const FileListOptions& options)
{
    FileList result;
    for (const std::string& file : options.files)
        result.files.push_back(BatchFile{file, file, false});
    for (const std::string& list : options.lists)
        ReadList(list, options, result);
    for (const std::string& folder : options.folders) {
        std::vector<BatchFile> found;
        std::set<std::pair<dev_t, ino_t>> seen;
        Walk(folder, std::string(), options, seen, found, result.problems);
        // A stable order whatever the file system's: by path, byte by byte.
        std::sort(found.begin(), found.end(), [](const BatchFile& a, const BatchFile& b) { return a.path < b.path; });
        result.files.insert(result.files.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    if (options.shardCount > 0) {
        // Shard I of N takes the I-th of N runs of consecutive files: together they hold every
        // file once, and each file's shard depends only on its position and the list's length.
        const size_t total = result.files.size();
        const auto boundary = [&](size_t i) {
            // total * i / N without the product's overflow
            return total / options.shardCount * i + total % options.shardCount * i / options.shardCount;
        };
        const size_t begin = boundary(options.shardIndex - 1);
        const size_t end = boundary(options.shardIndex);
        std::vector<BatchFile> part(std::make_move_iterator(result.files.begin() + static_cast<std::ptrdiff_t>(begin)),
                                    std::make_move_iterator(result.files.begin() + static_cast<std::ptrdiff_t>(end)));
        result.files = std::move(part);
    }
    return result;
}
