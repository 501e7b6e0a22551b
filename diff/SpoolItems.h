// An item's children and a payload's values read back from a spool, for code that weighs what
// an item holds (Holdings.h, MeshGeometry.h): a child's head a step, a payload's tokens in order
// with each value handed on.
#pragma once

#include "diff/Record.h"
#include "diff/Spool.h"
#include "values/PayloadLayouts.h"

#include <functional>
#include <string>
#include <vector>

// Children of one item read at most: a material or an object holds a few dozen.
constexpr size_t MAX_ITEM_CHILDREN = 256;

// A number field's bits, a name's kept bytes, an element's bits, each as it comes.
struct TokenVisitor {
    std::function<void(const FieldLayout&, const uint32_t*)> field;
    std::function<void(const std::string&)> name;
    std::function<void(const PayloadLayout&, const uint32_t*)> element;
};

// The tokens of a payload's values, from at for length bytes; false where a token is not known
// or the spool ends first.
bool WalkTokens(const CSpool& spool, uint64_t at, uint64_t length, const TokenVisitor& visit);

struct SpooledChild {
    uint64_t at;
    RecordHead head;
};

// The first MAX_ITEM_CHILDREN children of the item whose record (head) starts at at.
bool ReadChildren(const CSpool& spool, uint64_t at, const RecordHead& head, std::vector<SpooledChild>& out);
