// CArray: an ordered growable array of plain values.
//
// It grows with realloc, so a large array is moved by the allocator (on Linux by remapping its
// pages) instead of being copied into a second block: a load of millions of entries never holds
// two copies at once. That is also why it only takes trivially copyable types.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
    static_assert(std::is_trivially_copyable_v<TYPE>, "CArray holds plain values only");

public:
    CArray() = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;
    ~CArray() { std::free(m_data); }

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
    const TYPE& GetAt(INT_PTR index) const { return m_data[index]; }
    TYPE* GetData() { return m_data; }
    const TYPE* GetData() const { return m_data; }

private:
    void Grow(size_t needed)
    {
        size_t capacity = m_capacity < 16 ? 16 : m_capacity + m_capacity / 2;
        if (capacity < needed)
            capacity = needed;
        void* data = std::realloc(m_data, capacity * sizeof(TYPE));
        if (!data)
            throw std::bad_alloc();
        m_data = static_cast<TYPE*>(data);
        m_capacity = capacity;
    }

    TYPE* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
