#include "platform/core/Array.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace array_memory {

namespace {

// What all arrays hold, and the ceiling on it. The window and the dump are single-threaded, but
// tests and benchmarks may make arrays on other threads.
std::atomic<size_t> g_held{0};
std::atomic<size_t> g_limit{0};

// Takes the growth of a block from oldBytes to newBytes into account; false where it would pass
// the limit.
bool Admit(size_t oldBytes, size_t newBytes)
{
    const size_t limit = g_limit.load(std::memory_order_relaxed);
    if (limit && newBytes > oldBytes && g_held.load(std::memory_order_relaxed) + (newBytes - oldBytes) > limit)
        return false;
    g_held.fetch_add(newBytes - oldBytes, std::memory_order_relaxed);
    return true;
}

#if defined(__linux__)
// From this size on a block gets pages of its own, in steps of the huge page size.
constexpr size_t MAPPED_FROM = size_t{1} << 21;

void* Map(size_t bytes)
{
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return data == MAP_FAILED ? nullptr : data;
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
        if (!Admit(oldBytes, bytes))
            return nullptr;
        void* grown;
        if (*mapped) {
            grown = mremap(data, oldBytes, bytes, MREMAP_MAYMOVE);
            if (grown == MAP_FAILED)
                grown = nullptr;
        } else {
            grown = Map(bytes);
            if (grown) {
                if (usedBytes)
                    std::memcpy(grown, data, usedBytes);
                std::free(data);
                *mapped = true;
            }
        }
        if (!grown) {
            Admit(bytes, oldBytes);
            return nullptr;
        }
        PreferHugePages(grown, bytes);
        *newBytes = bytes;
        return grown;
    }
#else
    (void)usedBytes;
    (void)mapped;
#endif
    if (!Admit(oldBytes, *newBytes))
        return nullptr;
    void* grown = std::realloc(data, *newBytes);
    if (!grown)
        Admit(*newBytes, oldBytes);
    return grown;
}

void* Shrink(void* data, size_t oldBytes, size_t* newBytes, bool* mapped)
{
    if (*newBytes == 0) {
        Free(data, oldBytes, *mapped);
        *mapped = false;
        return nullptr;
    }
#if defined(__linux__)
    if (*mapped) {
        // Whole pages only; a shrinking mremap never moves the block.
        const size_t page = 4096;
        const size_t bytes = (*newBytes + page - 1) & ~(page - 1);
        if (bytes < oldBytes && mremap(data, oldBytes, bytes, 0) != MAP_FAILED) {
            Admit(oldBytes, bytes);
            *newBytes = bytes;
        } else {
            *newBytes = oldBytes;
        }
        return data;
    }
#endif
    void* shrunk = std::realloc(data, *newBytes);
    if (!shrunk) {
        *newBytes = oldBytes;
        return data;
    }
    Admit(oldBytes, *newBytes);
    return shrunk;
}

void SetLimit(size_t bytes)
{
    g_limit.store(bytes, std::memory_order_relaxed);
}

size_t GetHeld()
{
    return g_held.load(std::memory_order_relaxed);
}

void Free(void* data, size_t bytes, bool mapped)
{
    Admit(bytes, 0);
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
