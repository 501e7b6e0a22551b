#include "scene/FloatRange.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Four floats and four masks, as the compilers' vector extensions give them.
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t Mask __attribute__((vector_size(16)));

Lanes Load(const float* p)
{
    Lanes lanes;
    std::memcpy(&lanes, p, sizeof lanes);
    return lanes;
}

// x where take, else y: a comparison's mask picks lane by lane, so that a NaN, which every
// comparison refuses, keeps what was there.
Lanes Pick(Mask take, Lanes x, Lanes y)
{
    return reinterpret_cast<Lanes>((reinterpret_cast<Mask>(x) & take) | (reinterpret_cast<Mask>(y) & ~take));
}

} // namespace

void AddFloatRange(const float* floats, size_t count, int components, float* low, float* high)
{
    // Twelve floats at a time, three vectors: 12 is a whole number of elements of 2 and of 3
    // components, so each of the twelve lanes holds one component throughout.
    constexpr float inf = std::numeric_limits<float>::infinity();
    Lanes lo[3], hi[3];
    for (int v = 0; v < 3; ++v) {
        lo[v] = Lanes{inf, inf, inf, inf};
        hi[v] = Lanes{-inf, -inf, -inf, -inf};
    }
    size_t k = 0;
    for (; k + 12 <= count; k += 12) {
        for (int v = 0; v < 3; ++v) {
            const Lanes x = Load(floats + k + 4 * static_cast<size_t>(v));
            lo[v] = Pick(x < lo[v], x, lo[v]);
            hi[v] = Pick(x > hi[v], x, hi[v]);
        }
    }
    float lanesLow[12], lanesHigh[12];
    std::memcpy(lanesLow, lo, sizeof lanesLow);
    std::memcpy(lanesHigh, hi, sizeof lanesHigh);
    for (int j = 0; k < count; ++k, ++j) {
        const float x = floats[k];
        lanesLow[j] = x < lanesLow[j] ? x : lanesLow[j];
        lanesHigh[j] = x > lanesHigh[j] ? x : lanesHigh[j];
    }
    for (int j = 0; j < 12; ++j) {
        const int c = j % components;
        low[c] = std::min(low[c], lanesLow[j]);
        high[c] = std::max(high[c], lanesHigh[j]);
    }
}
