/*
 * Generates the scene files that the benchmarks read, as nested chunks: a two-byte id, a four-byte
 * length that counts these six bytes too, then the body. ChunkBuffer builds chunks in memory and
 * fills in a length once its body is complete. FileWriter streams to disk, where a header goes out
 * before its body, so the functions that use it work out lengths first. Material, Object and Node
 * make the parts that WriteScene and SmallScene put together, and WriteMissingBenchFiles runs a
 * table of writers for the files not there yet.
 */
#include "bench/BenchFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace bench {

namespace {

// Chunks are built in memory one object at a time; whole files are streamed.
class ChunkBuffer {
public:
    void U8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    // Low byte first on any machine, since it shifts rather than copies memory: 0xB002 goes out as
    // 02 B0. U32 and F32 build on this.
    void U16(uint16_t v) { U8(static_cast<uint8_t>(v)); U8(static_cast<uint8_t>(v >> 8)); }
    void U32(uint32_t v) { U16(static_cast<uint16_t>(v)); U16(static_cast<uint16_t>(v >> 16)); }
    void F32(float v) { uint32_t bits; std::memcpy(&bits, &v, 4); U32(bits); }
    void Name(const std::string& s) { m_bytes.append(s); U8(0); }
    void Zeros(size_t n) { m_bytes.append(n, '\0'); }

    // Open returns the header's place; Close writes the length once the body is complete.
    size_t Open(uint16_t id) { size_t at = m_bytes.size(); U16(id); U32(0); return at; }
    // The length runs from the header's first byte to the buffer's present end, so inner chunks
    // must be closed before more is added after them, and outer ones last. Leaf(0x0002, 4) gives
    // length 10, written at offset 2, just past the id.
    void Close(size_t at)
    {
        uint32_t length = static_cast<uint32_t>(m_bytes.size() - at);
        for (int i = 0; i < 4; ++i)
            m_bytes[at + 2 + static_cast<size_t>(i)] = static_cast<char>(length >> (8 * i));
    }
    void Leaf(uint16_t id, size_t zeros) { size_t at = Open(id); Zeros(zeros); Close(at); }

    std::string& Bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

class FileWriter {
public:
    explicit FileWriter(const std::string& path) : m_file(std::fopen(path.c_str(), "wb"))
    {
        if (!m_file)
            throw std::runtime_error("cannot write " + path);
        // setvbuf has to come before the first write to the stream.
        std::setvbuf(m_file, nullptr, _IOFBF, 1 << 20);
    }
    ~FileWriter() { std::fclose(m_file); }
    void Write(const std::string& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), m_file); }
    // The length is the whole chunk's, these six bytes included; the caller must then write
    // exactly length - 6 bytes of body.
    void Header(uint16_t id, uint32_t length)
    {
        ChunkBuffer b;
        b.U16(id);
        b.U32(length);
        Write(b.Bytes());
    }

private:
    FILE* m_file;
};

void Material(ChunkBuffer& b, int n)
{
    size_t block = b.Open(0xAFFF);
    size_t name = b.Open(0xA000); b.Name("Material" + std::to_string(n)); b.Close(name);
    for (uint16_t colour : {uint16_t{0xA010}, uint16_t{0xA020}, uint16_t{0xA030}}) {
        size_t c = b.Open(colour);
        // The cast keeps the low eight bits of n, so material 256 has the same colour as material
        // 0.
        size_t rgb = b.Open(0x0011); b.U8(200); b.U8(static_cast<uint8_t>(n)); b.U8(40); b.Close(rgb);
        b.Close(c);
    }
    for (uint16_t percent : {uint16_t{0xA040}, uint16_t{0xA041}, uint16_t{0xA050}}) {
        size_t p = b.Open(percent);
        size_t v = b.Open(0x0030); b.U16(30); b.Close(v);
        b.Close(p);
    }
    b.Leaf(0xA100, 2);
    size_t map = b.Open(0xA200);
    size_t v = b.Open(0x0030); b.U16(100); b.Close(v);
    size_t file = b.Open(0xA300); b.Name("texture" + std::to_string(n) + ".png"); b.Close(file);
    b.Leaf(0xA351, 2);
    b.Close(map);
    b.Close(block);
}

// Builds one mesh whose vertices lie on a grid 50 wide, with as many faces as vertices. The
// materials count must be at least 1, as the group names are taken modulo it, and the names match
// those Material writes for 0 to materials - 1.
void Object(ChunkBuffer& b, int n, int materials, uint16_t vertices = 2500)
{
    const uint16_t faces = vertices;
    size_t object = b.Open(0x4000);
    b.Name("Object" + std::to_string(n));
    size_t mesh = b.Open(0x4100);
    size_t list = b.Open(0x4110);
    b.U16(vertices);
    // Vertex 123 lies at x 23, y 2. Dividing by 49 in the mapping below takes the default 2500
    // vertices, a 50 by 50 grid, exactly over 0 to 1.
    for (uint16_t i = 0; i < vertices; ++i) { b.F32(i % 50); b.F32(static_cast<float>(i / 50)); b.F32(0); }
    b.Close(list);
    size_t mapping = b.Open(0x4140);
    b.U16(vertices);
    for (uint16_t i = 0; i < vertices; ++i) { b.F32((i % 50) / 49.0f); b.F32((i / 50) / 49.0f); }
    b.Close(mapping);
    size_t faceList = b.Open(0x4120);
    b.U16(faces);
    // Every corner names one of the mesh's vertices: the scene is sound, and its repair a copy.
    for (uint16_t i = 0; i < faces; ++i) {
        b.U16(i);
        b.U16(static_cast<uint16_t>((i + 1) % vertices));
        // The sums are taken as int and wrapped by the vertex count: with 2500 vertices, face 2499
        // has corners 2499, 0 and 49.
        b.U16(static_cast<uint16_t>((i + 50) % vertices));
        b.U16(7);
    }
    for (int group = 0; group < 2; ++group) {
        size_t g = b.Open(0x4130);
        b.Name("Material" + std::to_string((n + group) % materials));
        b.U16(faces / 2);
        // The two groups halve the faces without overlap: of 2500, group 0 lists 0 to 1249 and
        // group 1 lists 1250 to 2499.
        for (uint16_t i = 0; i < faces / 2; ++i) b.U16(static_cast<uint16_t>(group * faces / 2 + i));
        b.Close(g);
    }
    b.Leaf(0x4150, 4u * faces);
    b.Close(faceList);
    b.Leaf(0x4160, 48);
    b.Leaf(0x4165, 2);
    b.Leaf(0x4170, 92);
    b.Close(mesh);
    b.Close(object);
}

// The name is put together as in Object, so node n refers to mesh n; change both together.
void Node(ChunkBuffer& b, int n)
{
    size_t node = b.Open(0xB002);
    size_t param = b.Open(0xB010); b.Name("Object" + std::to_string(n)); b.U16(0); b.U16(0); b.U16(0xFFFF); b.Close(param);
    b.Leaf(0xB013, 12);
    b.Leaf(0xB014, 24);
    b.Leaf(0xB020, 34);
    b.Leaf(0xB021, 38);
    b.Leaf(0xB022, 34);
    size_t id = b.Open(0xB030); b.U16(static_cast<uint16_t>(n)); b.Close(id);
    b.Close(node);
}

} // namespace

void WriteDense(const std::string& path, uint32_t count)
{
    FileWriter out(path);
    // Computed in 32 bits, so count may be at most 715827881. For 10,000,000 chunks the length is
    // 60,000,006.
    out.Header(0x4D4D, 6 + 6 * count);
    ChunkBuffer block;
    for (int i = 0; i < 4096; ++i) { block.U16(0x0010); block.U32(6); }
    for (uint32_t done = 0; done < count; done += 4096) {
        // The chunks are all alike, so cutting the block leaves whole ones: 10,000,000 is 2441
        // blocks of 4096 and a last one of 1664, or 9984 bytes. The loop ends after the short
        // block, so it is not used again.
        if (count - done < 4096)
            block.Bytes().resize(6 * static_cast<size_t>(count - done));
        out.Write(block.Bytes());
    }
}

void WriteDeep(const std::string& path, uint32_t levels)
{
    FileWriter out(path);
    ChunkBuffer all;
    for (uint32_t level = 0; level <= levels; ++level) {
        all.U16(level == 0 ? 0x4D4D : 0x3D3D);
        // Each chunk holds nothing but the next one, so its length is six bytes for itself and for
        // each level below: with levels 2 the lengths are 18, 12 and 6.
        all.U32(6 * (levels + 1 - level));
    }
    out.Write(all.Bytes());
}

void WriteScene(const std::string& path, uint32_t objects)
{
    constexpr int materials = 300;
    // Sizes first, so that headers can be written before their bodies are streamed.
    std::vector<std::string> parts;
    ChunkBuffer head;
    head.Leaf(0x3D3E, 4);
    head.Leaf(0x0100, 4);
    for (int m = 0; m < materials; ++m)
        Material(head, m);
    uint64_t editor = head.Bytes().size();
    std::vector<uint32_t> objectSizes;
    for (uint32_t n = 0; n < objects; ++n) {
        // Each object is built here for its size alone and again below to be written, so only one
        // is in memory at a time. Object must give the same bytes both times, or the lengths
        // already written would be wrong.
        ChunkBuffer o;
        Object(o, static_cast<int>(n), materials);
        objectSizes.push_back(static_cast<uint32_t>(o.Bytes().size()));
        editor += o.Bytes().size();
    }
    ChunkBuffer keyframer;
    size_t kf = keyframer.Open(0xB000);
    keyframer.Leaf(0xB008, 8);
    for (uint32_t n = 0; n < objects; ++n)
        Node(keyframer, static_cast<int>(n));
    keyframer.Close(kf);

    FileWriter out(path);
    ChunkBuffer version;
    version.Leaf(0x0002, 4);
    // The root's own header, the version chunk, the editor chunk's header and body, then the
    // keyframer, whose buffer already includes its header.
    out.Header(0x4D4D, static_cast<uint32_t>(6 + version.Bytes().size() + 6 + editor + keyframer.Bytes().size()));
    out.Write(version.Bytes());
    out.Header(0x3D3D, static_cast<uint32_t>(6 + editor));
    out.Write(head.Bytes());
    for (uint32_t n = 0; n < objects; ++n) {
        ChunkBuffer o;
        Object(o, static_cast<int>(n), materials);
        out.Write(o.Bytes());
    }
    out.Write(keyframer.Bytes());
}

std::string SmallScene(uint32_t objects, uint16_t vertices, uint32_t materials)
{
    ChunkBuffer editor;
    editor.Leaf(0x3D3E, 4);
    editor.Leaf(0x0100, 4);
    for (uint32_t m = 0; m < materials; ++m)
        Material(editor, static_cast<int>(m));
    for (uint32_t n = 0; n < objects; ++n)
        Object(editor, static_cast<int>(n), static_cast<int>(materials), vertices);
    ChunkBuffer file;
    const size_t root = file.Open(0x4D4D);
    file.Leaf(0x0002, 4);
    const size_t edit = file.Open(0x3D3D);
    // Lengths are sizes and not positions, so chunks closed in one buffer stay right when appended
    // to another.
    file.Bytes() += editor.Bytes();
    file.Close(edit);
    const size_t keyframer = file.Open(0xB000);
    file.Leaf(0xB008, 8);
    for (uint32_t n = 0; n < objects; ++n)
        Node(file, static_cast<int>(n));
    file.Close(keyframer);
    file.Close(root);
    return file.Bytes();
}

namespace {

struct BenchFile {
    const char* name;
    void (*write)(const std::string&);
};

// The index is the file number that BenchFileName and BenchFilePath take, without a range check.
const BenchFile g_benchFiles[BENCH_FILE_COUNT] = {
    {"dense", [](const std::string& p) { WriteDense(p, 10000000); }},
    {"deep", [](const std::string& p) { WriteDeep(p, 1000000); }},
    {"scene", [](const std::string& p) { WriteScene(p, 2000); }},
};

std::string DataDir()
{
    const char* dir = std::getenv("KIVREL_BENCH_DATA");
    // A variable set but empty counts as unset; the default is relative to the working directory.
    return dir && *dir ? dir : "build/bench-data";
}

} // namespace

void WriteSpaced(const std::string& path, uint32_t mean, uint32_t bytes)
{
    // The bodies' lengths, first, for the root's length.
    std::vector<uint32_t> bodies;
    uint64_t total = 6;
    for (uint32_t state = mean; total < bytes;) {
        state = state * 1664525u + 1013904223u;  // the same lengths on every machine
        // Scales state to 0 up to mean - 1: with mean 100, state 2^31 gives 50 and a body of 100.
        // Bodies thus run from 50 to 149 and fit in the 150 zeros below. The 64-bit product is
        // needed, as 32 bits would lose its upper half.
        const uint32_t body = mean / 2 + static_cast<uint32_t>((uint64_t{state} * mean) >> 32);
        bodies.push_back(body);
        total += 6 + uint64_t{body};
    }
    FileWriter out(path);
    out.Header(0x4D4D, static_cast<uint32_t>(total));
    const std::string zeros(mean + mean / 2, '\0');
    for (uint32_t body : bodies) {
        out.Header(0x1234, 6 + body);
        out.Write(zeros.substr(0, body));
    }
}

const char* BenchFileName(int file)
{
    return g_benchFiles[file].name;
}

std::string BenchFilePath(int file)
{
    return DataDir() + "/" + g_benchFiles[file].name + ".3ds";
}

void WriteMissingBenchFiles()
{
    // Makes the last folder of the path only, and fails harmlessly when it is there already.
    mkdir(DataDir().c_str(), 0755);
    for (int file = 0; file < BENCH_FILE_COUNT; ++file) {
        struct stat st;
        // A file that exists is kept whatever it holds, so a changed writer takes effect only once
        // its old file is deleted.
        if (stat(BenchFilePath(file).c_str(), &st) != 0) {
            std::fprintf(stderr, "writing %s\n", BenchFilePath(file).c_str());
            g_benchFiles[file].write(BenchFilePath(file));
        }
    }
}

} // namespace bench
