// What kivrel-diff reports: one change per item added, removed, moved or changed, at its path,
// with the fields that differ and both sides' values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A value shown both ways: as text for the terminal (ANSI bytes, escaped when printed: `text`
// may hold names) and as JSON, ready to print.
struct ShownValue {
    std::string text;
    std::string json;
    bool present = true;  // false where the side has no such value
};

// One element of an array that differs, both sides.
struct ElementSample {
    uint32_t index;
    ShownValue old;
    ShownValue now;
};

struct FieldChange {
    std::string field;  // "stored name", "detail", "position", "vertices"
    ShownValue old;
    ShownValue now;
    // An array: the index ranges that differ (the first MAX_RANGES), how many elements differ in
    // all, each side's count, and the first MAX_SAMPLES elements that differ.
    bool array = false;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    uint64_t differing = 0;
    uint64_t rangeCount = 0;
    uint32_t lastDiffering = 0;
    uint32_t oldCount = 0;
    uint32_t newCount = 0;
    std::vector<ElementSample> samples;

    static constexpr size_t MAX_RANGES = 16;
    static constexpr size_t MAX_SAMPLES = 3;
};

// One side of an item: where it is and what it is.
struct ItemSide {
    bool present = false;
    bool chunk = true;
    uint16_t id = 0;
    std::string name;  // a chunk's vocabulary name, a diagnostic's text
    std::string reason;  // a diagnostic's
    std::string keyName;
    bool hasKeyName = false;
    int64_t offset = -1;
    int32_t size = 0;
};

struct Change {
    enum Kind { ADDED, REMOVED, CHANGED, MOVED };
    Kind kind;
    // The path's parts, outermost first, each as a chunk shows in it: NAME or NAME "stored".
    std::vector<std::string> path;
    ItemSide old;
    ItemSide now;
    std::vector<FieldChange> fields;
};

const char* ChangeKindName(Change::Kind kind);
// One part of a path: the vocabulary name, and the key's name in quotes where there is one.
std::string PathPart(const ItemSide& side);
