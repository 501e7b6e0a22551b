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

} // namespace bench
