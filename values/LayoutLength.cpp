#include "values/LayoutLength.h"

#include "reader/ChunkBytes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Where a name that begins at at ends, its 0 included, or LAYOUT_NO_ZERO where no 0 comes
// before limit (LAYOUT_NONE where its bytes cannot be read).
LONGLONG NameEnd(CLayoutBytes& bytes, LONGLONG at, LONGLONG limit)
{
    BYTE block[64];
    while (at < limit) {
        const size_t n = static_cast<size_t>(std::min<LONGLONG>(sizeof block, limit - at));
        if (!bytes.ReadAt(at, block, n))
            return LAYOUT_NONE;
        if (const void* zero = std::memchr(block, 0, n))
            return at + (static_cast<const BYTE*>(zero) - block) + 1;
        at += static_cast<LONGLONG>(n);
    }
    return LAYOUT_NO_ZERO;
}

// Where n fields end, from at on; -1 past limit. count
// takes the value of a COUNT field read on the way (the last field's, where the row counts by it).
LONGLONG FieldsEnd(const FieldLayout* fields, int n, CLayoutBytes& bytes, LONGLONG at, LONGLONG limit,
                   LONGLONG* count = nullptr)
{
    for (int i = 0; i < n && at >= 0; ++i) {
        const FieldLayout& field = fields[i];
        if (field.type == FIELD_NAME) {
            at = NameEnd(bytes, at, limit);
            if (at < 0)
                return at;
            continue;
        }
        const int one = FieldTypeSize(field.type);
        const LONGLONG size = field.type == FIELD_RESERVED ? field.count : LONGLONG{one} * field.count;
        if (count && i == n - 1 && (one == 2 || one == 4)) {
            BYTE value[4] = {};
            if (at + one > limit || !bytes.ReadAt(at, value, static_cast<size_t>(one)))
                return LAYOUT_NONE;
            *count = one == 2 ? LONGLONG{ReadWord(value)} : LONGLONG{static_cast<uint32_t>(ReadLong(value))};
        }
        at += size;
        if (at > limit)
            return LAYOUT_NONE;
    }
    return at;
}

} // namespace

bool NameEndsLayout(const PayloadLayout& layout)
{
    return layout.count == COUNT_NONE && !layout.subChunks && layout.fieldCount > 0 &&
           layout.fields[layout.fieldCount - 1].type == FIELD_NAME;
}

bool LayoutGivesLength(const PayloadLayout& layout)
{
    return !layout.subChunks && layout.count != COUNT_BODY;
}

int FixedBodyLength(const PayloadLayout& layout)
{
    if (!LayoutGivesLength(layout) || layout.count != COUNT_NONE)
        return -1;
    int size = 0;
    for (int i = 0; i < layout.fieldCount; ++i) {
        const FieldLayout& field = layout.fields[i];
        if (field.type == FIELD_NAME || field.type == FIELD_TERMS)
            return -1;
        size += field.type == FIELD_RESERVED ? field.count : FieldTypeSize(field.type) * field.count;
    }
    return size;
}

LONGLONG LayoutElementCount(const PayloadLayout& layout, CLayoutBytes& bytes, LONGLONG limit)
{
    LONGLONG count = 0;
    if (layout.count != COUNT_LAST_FIELD || FieldsEnd(layout.fields, layout.fieldCount, bytes, 0, limit, &count) < 0)
        return 0;
    return count;
}

LONGLONG LayoutBodyLength(const PayloadLayout& layout, CLayoutBytes& bytes, LONGLONG limit)
{
    if (!LayoutGivesLength(layout))
        return LAYOUT_NONE;
    LONGLONG count = 0;
    LONGLONG at = FieldsEnd(layout.fields, layout.fieldCount, bytes, 0, limit,
                            layout.count == COUNT_LAST_FIELD ? &count : nullptr);
    if (at < 0 || layout.count == COUNT_NONE)
        return at;
    if (const int size = ElementSize(layout); size > 0)
        return at + count * size <= limit ? at + count * size : LAYOUT_NONE;
    // Elements of varying size (a track's keys): each read in turn, as far as limit allows, so
    // that a count of millions costs no more than the bytes there are.
    for (LONGLONG key = 0; key < count && at >= 0; ++key) {
        for (int i = 0; i < layout.elementFieldCount && at >= 0; ++i) {
            const FieldLayout& field = layout.elementFields[i];
            if (field.type == FIELD_TERMS) {
                // The word before holds which terms follow, a float each.
                BYTE flags[2];
                if (!bytes.ReadAt(at - 2, flags, 2))
                    return LAYOUT_NONE;
                at += 4 * std::popcount(static_cast<unsigned>(ReadWord(flags) & 0x1F));
                if (at > limit)
                    return LAYOUT_NONE;
            } else {
                at = FieldsEnd(&field, 1, bytes, at, limit);
            }
        }
    }
    return at;
}
