#include "tests/support/ChunkWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <stdexcept>

#include <unistd.h>

namespace fixture {

Bytes U16(uint16_t value)
{
    return Bytes{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

Bytes I32(int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    return Bytes{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                 static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

Bytes F32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return I32(static_cast<int32_t>(bits));
}

Bytes Floats(std::initializer_list<float> values)
{
    Bytes out;
    for (float value : values)
        out += F32(value);
    return out;
}

Bytes Name(std::string_view text)
{
    Bytes out(text);
    out.push_back('\0');
    return out;
}

Bytes Header(uint16_t id, int32_t length)
{
    return U16(id) + I32(length);
}

Bytes Chunk(uint16_t id, std::string_view body)
{
    return ChunkWithLength(id, static_cast<int32_t>(body.size() + 6), body);
}

Bytes ChunkWithLength(uint16_t id, int32_t length, std::string_view body)
{
    return Header(id, length) + Bytes(body);
}

Bytes Array(uint16_t count, int elementSize)
{
    return U16(count) + Bytes(static_cast<size_t>(count) * static_cast<size_t>(elementSize), '\0');
}

namespace {

// Each test process keeps its files in a folder of its own, removed at exit when empty: what a
// killed run leaves behind cannot crowd the temporary folder that a later run's file dialog lists
// and completes names from.
std::string g_tempFolder;

void RemoveTempFolder()
{
    rmdir(g_tempFolder.c_str());
}

const std::string& TempFolder()
{
    if (g_tempFolder.empty()) {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/kivrel-tests-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        g_tempFolder = pattern;
        std::atexit(RemoveTempFolder);
    }
    return g_tempFolder;
}

} // namespace

TempFile::TempFile(std::string_view bytes, std::string_view suffix)
{
    std::string pattern = TempFolder() + "/kivrel-XXXXXX" + std::string(suffix);
    int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        throw std::runtime_error("cannot create a temporary file");
    close(fd);
    m_path = pattern;
    WriteFile(m_path, bytes);
    // CI collects the fixtures the tests make as seeds for the fuzz target: the small ones, as
    // the fuzzer works best on inputs of a few kilobytes.
    const char* seeds = std::getenv("KIVREL_SEED_DIR");
    if (seeds && *seeds && suffix == ".3ds" && bytes.size() <= 8192)
        WriteFile(std::string(seeds) + "/" + std::to_string(std::hash<std::string_view>{}(bytes)), bytes);
}

TempFile::~TempFile()
{
    std::remove(m_path.c_str());
}

void WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace fixture
