// A colour or a percentage written in another encoding (a 24-bit colour become a float one, an
// integer percentage a float one): the two are the same value when they agree within the step
// of the coarser encoding, and the change is said as a change of encoding, not as one chunk
// removed and another added.
#pragma once

#include "diff/Change.h"
#include "diff/ValueCompare.h"
#include "platform/core/WinTypes.h"

#include <vector>

// How well a chunk of id b stands for one of id a: 2 for another encoding of the same kind of
// value and the same gamma (COLOR_24 and COLOR_FLOAT), 1 for the same kind alone (a colour and
// a gamma-corrected one), 0 where they are not two encodings of one value (or the same id).
int EncodingAffinity(WORD a, WORD b);

// The encodings both sides use and, where the values differ past the coarser step (and the
// tolerance), the values too.
void CompareEncodings(WORD oldId, const ValueSpan& old, WORD newId, const ValueSpan& now, double tolerance,
                      std::vector<FieldChange>& out);
