// Faces with no area by their corners' coordinates: three corners that are one point, or that lie
// on one line. A face naming a corner twice is left to the degenerate-face rule, one naming a
// vertex past the points to face-vertex.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>
#include <span>

// How near to one line three corners lie and still count as on it: the sine of the angle at the
// first corner (between its two edges) at most this, about eight times a float's precision.
constexpr double ZERO_AREA_SINE = 1.0 / (1 << 20);

struct ZeroAreaFaces {
    uint32_t count = 0;
    uint32_t first = 0;        // the first face found, by its number in its list
    bool firstIsPoint = false;  // its corners are one point (else: on one line)
};

// Looks at count faces of 8 bytes each (three corners and flags, little-endian), the first of
// them numbered first, against points (x, y and z of each vertex in turn), and adds those with no
// area to found.
void FindZeroAreaFaces(const BYTE* faces, uint32_t count, uint32_t first, std::span<const float> points,
                       ZeroAreaFaces& found);
