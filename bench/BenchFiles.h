// Writers of the benchmark files. They stream to disk and are run at benchmark time; nothing
// they write is committed.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// A root holding count empty leaf chunks of 6 bytes each.
void WriteDense(const std::string& path, uint32_t count);
// levels nested EDIT3DS containers under the root, each holding the next.
void WriteDeep(const std::string& path, uint32_t levels);
// A realistic scene: objects with named meshes of 2,500 vertices, mapping, faces with material
// groups and smoothing, local axes; materials with colours and a texture map; a keyframer with
// a node per object. Most of its bytes are bodies that are never read.
void WriteScene(const std::string& path, uint32_t objects);

// A small scene in memory, laid out as the scene above: objects of vertices vertices (and as many
// faces), materials whose texture maps are not there beside it.
std::string SmallScene(uint32_t objects, uint16_t vertices, uint32_t materials);

// A root of about bytes bytes holding leaves of an id no table knows (so their bodies are
// skipped), their bodies of mean bytes give or take half, zeros written out (no holes): headers
// spaced as far apart as a file's bodies make them.
void WriteSpaced(const std::string& path, uint32_t mean, uint32_t bytes);

// The three files the load and dump benchmarks read: 0 dense (10,000,000 leaves), 1 deep
// (1,000,000 levels), 2 scene (2,000 objects).
constexpr int BENCH_FILE_COUNT = 3;
const char* BenchFileName(int file);
// In $KIVREL_BENCH_DATA, or build/bench-data.
std::string BenchFilePath(int file);
// Writes those of the files that are not there yet.
void WriteMissingBenchFiles();

} // namespace bench
