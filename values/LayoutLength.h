// The length a leaf's body has by its payload's layout: its fields, and its elements by their
// count (a key's size by its flags), read from the body's first bytes. A length field that
// disagrees with it is weighed against the chunks that follow (the repair), or named (the check).
#pragma once

#include "platform/core/WinTypes.h"
#include "values/PayloadLayouts.h"

#include <cstddef>

// The bytes of a body, by their place in it.
class CLayoutBytes {
public:
    virtual ~CLayoutBytes() = default;
    // n bytes from at on (at 0 the body's first); false where they are not there.
    virtual bool ReadAt(LONGLONG at, BYTE* out, size_t n) = 0;
};

// Whether a layout gives a body's length from its bytes: not where its elements are as many as the
// body holds (a smoothing list) or chunks follow its fields.
bool LayoutGivesLength(const PayloadLayout& layout);

// What LayoutBodyLength gives where it gives no length: none by this layout, or its fields or
// elements past limit (or not read); a name with no 0 before limit.
constexpr LONGLONG LAYOUT_NONE = -1;
constexpr LONGLONG LAYOUT_NO_ZERO = -2;

// The body's length by the layout, reading no byte at limit or past it, or one of the two above.
LONGLONG LayoutBodyLength(const PayloadLayout& layout, CLayoutBytes& bytes, LONGLONG limit);

// Whether a name is the layout's last field (a map file's, an instance's): a body whose name has
// no 0 can end it in its last byte and hold its layout whole.
bool NameEndsLayout(const PayloadLayout& layout);

// The elements the layout's count gives, for the report; 0 where it has none. Read as
// LayoutBodyLength reads it.
LONGLONG LayoutElementCount(const PayloadLayout& layout, CLayoutBytes& bytes, LONGLONG limit);

// The body's length where the layout gives it without a byte read (no name, no count), else -1.
int FixedBodyLength(const PayloadLayout& layout);
