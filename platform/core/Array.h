// CArray: an ordered growable array of plain values.
//
// Small arrays live on the heap. Large ones get pages of their own and grow by remapping them
// (on Linux), never by copying into a second block: a load of tens of millions of entries never
// holds two copies at once, and what is resident is what has been written. That is also why it
// takes trivially copyable types only.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

// The memory behind CArray, shared by all element types.
namespace array_memory {

// Grows a block to newBytes, keeping its first usedBytes; *mapped tells (and is set to) whether
// the block has pages of its own. nullptr, with the block as it was, when there is no memory or
// when the blocks of all arrays together would pass the limit.
void* Grow(void* data, size_t oldBytes, size_t usedBytes, size_t* newBytes, bool* mapped);
void Free(void* data, size_t bytes, bool mapped);
// Gives back what a block holds past newBytes (fewer than oldBytes); the block, which may have
// moved, or nullptr when newBytes is 0 and the block is gone.
void* Shrink(void* data, size_t oldBytes, size_t* newBytes, bool* mapped);

// A ceiling on the bytes all arrays hold together, 0 for none: lets a test run out of memory
// without exhausting the machine.
void SetLimit(size_t bytes);
size_t GetHeld();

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

    // Throws std::bad_alloc when the array cannot grow.
    INT_PTR Add(ARG_TYPE element)
    {
        if (!TryAdd(element))
            throw std::bad_alloc();
        return static_cast<INT_PTR>(m_size - 1);
    }
    // FALSE, with the array unchanged, when it cannot grow.
    BOOL TryAdd(ARG_TYPE element)
    {
        if (m_size == m_capacity && !Grow(m_size + 1))
            return FALSE;
        m_data[m_size++] = element;
        return TRUE;
    }
    // Makes room for count more elements, so that adding them cannot fail; FALSE when it cannot.
    BOOL Reserve(size_t count) { return HasRoom(count) || Grow(m_size + count); }
    bool HasRoom(size_t count) const { return m_capacity - m_size >= count; }
    // Adds within the room Reserve made: no test, no growth.
    void AddReserved(ARG_TYPE element) { m_data[m_size++] = element; }
    TYPE* ExtendReserved(size_t count)
    {
        TYPE* first = m_data + m_size;
        m_size += count;
        return first;
    }

    // Appends count elements without setting them and returns the first; for byte arenas.
    // Throws std::bad_alloc when the array cannot grow.
    TYPE* Extend(size_t count)
    {
        if (!Reserve(count))
            throw std::bad_alloc();
        TYPE* first = m_data + m_size;
        m_size += count;
        return first;
    }

    void RemoveLast() { --m_size; }
    void RemoveAll() { m_size = 0; }
    // Gives back the room past the elements held, all of it when there are none.
    void FreeExtra()
    {
        if (m_capacity == m_size)
            return;
        size_t bytes = m_size * sizeof(TYPE);
        m_data = static_cast<TYPE*>(array_memory::Shrink(m_data, m_capacity * sizeof(TYPE), &bytes, &m_mapped));
        m_capacity = bytes / sizeof(TYPE);
    }

    TYPE& operator[](INT_PTR index) { return m_data[index]; }
    const TYPE& operator[](INT_PTR index) const { return m_data[index]; }
    TYPE* GetData() { return m_data; }
    const TYPE* GetData() const { return m_data; }

private:
    bool Grow(size_t needed)
    {
        size_t capacity = m_capacity < 16 ? 16 : m_capacity + m_capacity / 2;
        if (capacity < needed)
            capacity = needed;
        if (capacity > SIZE_MAX / sizeof(TYPE))
            return false;
        size_t bytes = capacity * sizeof(TYPE);
        void* grown = array_memory::Grow(m_data, m_capacity * sizeof(TYPE), m_size * sizeof(TYPE), &bytes, &m_mapped);
        if (!grown)
            return false;
        m_data = static_cast<TYPE*>(grown);
        m_capacity = bytes / sizeof(TYPE);
        return true;
    }

    TYPE* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    bool m_mapped = false;
};
