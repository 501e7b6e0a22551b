// Arbitrary bytes through the repair, checked against its promises on every input: the copy
// reads back whole, repairing it changes nothing, every sound chunk of the input is in the copy
// with the same bytes and in the same order, and a sound input is copied byte for byte
// (tests/support/RepairCheck.h, shared with the property test).
#include "tests/support/RepairCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string broken = fixture::CheckRepair(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!broken.empty()) {
        std::fprintf(stderr, "kivrel-repair breaks a promise: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
