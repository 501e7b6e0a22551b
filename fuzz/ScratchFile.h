// The fuzz targets hand each input to the reader as a file. It lives in memory (memfd) and is
// opened by its descriptor's path, so that nothing is left behind in the temporary folder,
// whichever way the fuzzer ends.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

// Makes the scratch file hold exactly data and returns the path that opens it.
inline const std::string& WriteScratchFile(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("kivrel-fuzz", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0)
        std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t wrote = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (wrote <= 0)
            std::abort();
        done += static_cast<size_t>(wrote);
    }
    return path;
}
