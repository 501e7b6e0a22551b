// The floor of kivrel-dump --values=all: the plainest printing of the same values, straight from
// the mapped body into the output buffer, floats with std::to_chars. It knows only the payloads
// the benchmark scene holds, each written out by hand, and trusts every count; the benchmark
// compares its bytes with kivrel-dump's.
#pragma once

#include "bench/FloorOutput.h"

#include <cstddef>
#include <cstdint>

namespace bench::floortext {

// Whether the floor prints values for the id.
bool HasValues(uint16_t id);
// The value lines of a chunk, at depth (the chunk's own lines' depth).
void TextValues(Output& out, uint16_t id, const uint8_t* body, size_t length, int64_t depth);
// ", \"values\": {...}" of a chunk, inside its object.
void JsonValues(Output& out, uint16_t id, const uint8_t* body, size_t length);

} // namespace bench::floortext
