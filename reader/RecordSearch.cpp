/*
 * A lower-bound search by item index, then an equality test that yields the record or nullptr.
 */
#include "reader/RecordSearch.h"

const ChunkRecord* FindRecord(const ChunkRecordArray& records, HTREEITEM item)
{
    if (!item || item == TVI_ROOT)
        return nullptr;
    const UINT wanted = CItemTree::Index(item);
    INT_PTR low = 0, high = records.GetSize();  // the first record at or after wanted is in [low, high]
    while (low < high) {
        const INT_PTR middle = low + (high - low) / 2;
        if (CItemTree::Index(records[middle].item) < wanted)
            low = middle + 1;
        else
            high = middle;
    }
    // low equals the size when every index is below wanted, so it is tested first.
    return low < records.GetSize() && records[low].item == item ? &records[low] : nullptr;
}
