// The check that a floor is a floor of the same work: a program's output against the floor's,
// byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// The floor's printing: it hands each block of its output to the function it is given.
using FloorRun = std::function<void(const std::function<void(std::string_view)>&)>;

// Runs argv with its standard output on a pipe and compares what it writes, block by block,
// with what the floor prints; empty when they agree, else where they part. bytes is how many
// agreed.
std::string CompareWithFloor(const std::vector<std::string>& argv, const FloorRun& floor, uint64_t& bytes);

} // namespace bench
