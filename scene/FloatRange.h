// The lowest and highest of each component over a run of floats (the x, y and z of points, the u
// and v of mapping coordinates), in a loop the compiler keeps in vector registers: a mesh's
// arrays hold millions of them.
#pragma once

#include <cstddef>

// Takes count floats (components to an element, 2 or 3) into low[] and high[], which hold what
// came before (infinity and -infinity for nothing). A NaN loses every comparison and takes no
// part.
void AddFloatRange(const float* floats, size_t count, int components, float* low, float* high);
