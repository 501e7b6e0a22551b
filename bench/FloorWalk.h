// The floor a load is measured against: the plainest walk of the same headers over a
// memory-mapped file. It reads each header, descends the same containers past the same leading
// payloads, and counts; it builds nothing and formats nothing.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

uint64_t FloorWalk(const std::string& path);

} // namespace bench
