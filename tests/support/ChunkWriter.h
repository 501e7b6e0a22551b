// Builds 3DS bytes for tests, fixtures and samples: chunks are id, length and body, and bodies
// are concatenations of chunks and little-endian fields.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace fixture {

using Bytes = std::string;

Bytes U16(uint16_t value);
Bytes I32(int32_t value);
Bytes F32(float value);
Bytes Floats(std::initializer_list<float> values);
// A NUL-terminated name.
Bytes Name(std::string_view text);

// A chunk header with the given length field, whatever follows it.
Bytes Header(uint16_t id, int32_t length);
// A whole chunk: its length field is 6 plus the body's size.
Bytes Chunk(uint16_t id, std::string_view body = {});
// A chunk whose length field says something else than its body's size.
Bytes ChunkWithLength(uint16_t id, int32_t length, std::string_view body);

// A counted array: the 2-byte count, then count elements of elementSize zero bytes.
Bytes Array(uint16_t count, int elementSize);

// A file on disk holding the given bytes, removed with the object. When $KIVREL_SEED_DIR names a
// folder (CI's sanitizer run sets it), every .3ds fixture of at most 8 KiB is also copied there,
// named by a hash of its bytes and never removed: they become the fuzz targets' seeds.
class TempFile {
public:
    explicit TempFile(std::string_view bytes, std::string_view suffix = ".3ds");
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

void WriteFile(const std::string& path, std::string_view bytes);
Bytes ReadFile(const std::string& path);

} // namespace fixture
