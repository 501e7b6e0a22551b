// Finds the record of a tree item: the first record whose item is the given one, as a search
// from the front would, in logarithmic time. The reader appends records in the order it inserts
// their items, and items are numbered in insertion order, so the records are sorted by item.
#pragma once

#include "reader/ChunkReader.h"
#include "reader/ChunkRecord.h"

// nullptr when no record has that item (a detail or diagnostic line, or no item at all).
const ChunkRecord* FindRecord(const ChunkRecordArray& records, HTREEITEM item);
