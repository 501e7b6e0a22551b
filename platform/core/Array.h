// CArray: an ordered growable array of plain values.
//
// Small arrays live on the heap. Large ones get pages of their own and grow by remapping them
// (on Linux), never by copying into a second block: a load of tens of millions of entries never
// holds two copies at once, and what is resident is what has been written. That is also why it
// takes trivially copyable types only.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstddef>
#include <type_traits>

// The memory behind CArray, shared by all element types.
namespace array_memory {

// Grows a block to newBytes, keeping its first usedBytes; *mapped tells (and is set to) whether
// the block has pages of its own. Throws std::bad_alloc when there is no memory.
void* Grow(void* data, size_t oldBytes, size_t usedBytes, size_t* newBytes, bool* mapped);
void Free(void* data, size_t bytes, bool mapped);

} // namespace array_memory

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
    static_assert(std::is_trivially_copyable_v<TYPE>, "CArray holds plain values only");

public:
    CArray() = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;
    ~CArray() { array_memory::Free(m_data, m_capacity * sizeof(TYPE), m_mapped); }

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_size); }
    BOOL IsEmpty() const { return m_size == 0; }

    INT_PTR Add(ARG_TYPE element)
    {
        if (m_size == m_capacity)
            Grow(m_size + 1);
        m_data[m_size] = element;
        return static_cast<INT_PTR>(m_size++);
    }

    // Appends count elements without setting them and returns the first; for byte arenas.
    TYPE* Extend(size_t count)
    {
        if (m_capacity - m_size < count)
            Grow(m_size + count);
        TYPE* first = m_data + m_size;
        m_size += count;
        return first;
    }

    void RemoveLast() { --m_size; }
    void RemoveAll() { m_size = 0; }

    TYPE& operator[](INT_PTR index) { return m_data[index]; }
    const TYPE& operator[](INT_PTR index) const { return m_data[index]; }
    TYPE* GetData() { return m_data; }
    const TYPE* GetData() const { return m_data; }

private:
    void Grow(size_t needed)
    {
        size_t capacity = m_capacity < 16 ? 16 : m_capacity + m_capacity / 2;
        if (capacity < needed)
            capacity = needed;
        size_t bytes = capacity * sizeof(TYPE);
        m_data = static_cast<TYPE*>(array_memory::Grow(m_data, m_capacity * sizeof(TYPE), m_size * sizeof(TYPE),
                                                       &bytes, &m_mapped));
        m_capacity = bytes / sizeof(TYPE);
    }

    TYPE* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    bool m_mapped = false;
};
