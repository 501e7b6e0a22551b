// Two payloads' values, as their spools hold them (ValueSpool.h), compared field by field: each
// field that differs with both values; for an array, the index ranges of the elements that
// differ and the first few of them on both sides. Read through bounded buffers: an array of any
// size is compared an element at a time.
#pragma once

#include "diff/Change.h"
#include "diff/ValueOrigin.h"

#include <vector>

// Floats within tolerance of each other are equal. Summarised values are read again
// (FullValues); where they cannot be, their origin says so and they count as none.
void CompareValues(const ValueSpan& old, const ValueSpan& now, double tolerance, std::vector<FieldChange>& out);

