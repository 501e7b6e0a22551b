#include "batch/FileList.h"

#include "batch/FolderWalk.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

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
        WalkFolder(folder, options.followLinks, result.files, result.problems);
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
