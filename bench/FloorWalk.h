// The floor a load is measured against: the plainest walk of the same headers over a
// memory-mapped file. It reads each header, descends the same containers past the same leading
// payloads, and counts; it builds nothing and formats nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

// A whole file mapped for reading, as the floors read it; unmapped with the object.
class MappedFile {
public:
    explicit MappedFile(const std::string& path);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

uint64_t FloorWalk(const std::string& path);

} // namespace bench
