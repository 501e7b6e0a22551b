#include "platform/core/Array.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace array_memory {

namespace {

#if defined(__linux__)
// From this size on a block gets pages of its own, in steps of the huge page size.
constexpr size_t MAPPED_FROM = size_t{1} << 21;

void* Map(size_t bytes)
{
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    return data;
}

// Fewer, larger pages: a fault per 2 MiB instead of per 4 KiB where the system allows it.
void PreferHugePages(void* data, size_t bytes)
{
    madvise(data, bytes, MADV_HUGEPAGE);
}
#endif

} // namespace

void* Grow(void* data, size_t oldBytes, size_t usedBytes, size_t* newBytes, bool* mapped)
{
#if defined(__linux__)
    if (*newBytes >= MAPPED_FROM) {
        const size_t bytes = (*newBytes + MAPPED_FROM - 1) & ~(MAPPED_FROM - 1);
        void* grown;
        if (*mapped) {
            grown = mremap(data, oldBytes, bytes, MREMAP_MAYMOVE);
            if (grown == MAP_FAILED)
                throw std::bad_alloc();
        } else {
            grown = Map(bytes);
            if (usedBytes)
                std::memcpy(grown, data, usedBytes);
            std::free(data);
            *mapped = true;
        }
        PreferHugePages(grown, bytes);
        *newBytes = bytes;
        return grown;
    }
#else
    (void)oldBytes;
    (void)usedBytes;
    (void)mapped;
#endif
    void* grown = std::realloc(data, *newBytes);
    if (!grown)
        throw std::bad_alloc();
    return grown;
}

void Free(void* data, size_t bytes, bool mapped)
{
#if defined(__linux__)
    if (mapped) {
        munmap(data, bytes);
        return;
    }
#else
    (void)bytes;
    (void)mapped;
#endif
    std::free(data);
}

} // namespace array_memory
