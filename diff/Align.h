// Two lists of siblings aligned as sequences: identical subtrees (same key, same digest) by a
// Myers diff after their common start and end, then what is left paired by key (a pair in
// another place is a move) and, in the same place, by id (a chunk that was renamed). Time close
// to linear when the lists are alike; past MAX_EDITS insertions and removals a level is matched
// by position instead, and says so.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Sibling {
    uint64_t key;
    uint64_t digest;
    uint64_t at;  // where its record starts in its spool
    uint16_t id;
    bool chunk;
};

struct AlignOp {
    enum Kind : uint8_t { REMOVED, ADDED, PAIR, MOVED };
    Kind kind;
    uint32_t old;  // index in the old list (REMOVED, PAIR, MOVED)
    uint32_t now;  // index in the new list (ADDED, PAIR, MOVED)
};

struct Alignment {
    // In the order of the new list, what is removed where it stood; identical pairs left out.
    std::vector<AlignOp> ops;
    bool byPosition = false;  // the lists differed too widely and were matched by position
};

// The insertions and removals past which a level is matched by position: the Myers diff keeps
// (MAX_EDITS + 1)^2 positions at most, about 4 MiB.
constexpr uint32_t MAX_EDITS = 1000;

// How much an old and a new sibling hold alike (what their children have in common, say); 0 for
// nothing. It chooses among siblings of one key where several could pair: a chunk dropped beside
// others of its id and key leaves its place to the one like it, not to the first.
using PairScore = std::function<uint64_t(uint32_t old, uint32_t now)>;

// Siblings of one key weighed against each other, at most: past this many candidate pairs they
// pair in order.
constexpr size_t MAX_WEIGHED_PAIRS = 64;

// How much an old and a new sibling of one id but other keys hold alike (a material renamed by
// its exporter still holds its colours); 0 where they are not to pair by what they hold.
using ContentScore = std::function<uint64_t(uint32_t old, uint32_t now)>;

// Siblings of one id left unpaired by key, on either side, weighed by what they hold at most:
// past this many the rest pair by their place alone.
constexpr size_t MAX_CONTENT_CANDIDATES = 128;

Alignment Align(const std::vector<Sibling>& old, const std::vector<Sibling>& now, const PairScore& pairScore = {},
                const ContentScore& contentScore = {});
