// Collection templates of the class library, on standard containers.
#pragma once
#include "afx.h"
#include <vector>

// The items live in a std::vector. GetAt, SetAt, ElementAt and both operator[] go through at(), so
// an index outside 0..GetSize()-1 throws std::out_of_range.
template <class TYPE, class ARG_TYPE = const TYPE&> class CArray : public CObject {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    // -1 when the array is empty.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return m_items.empty(); }
    // The grow-by argument is ignored. Growing adds value-initialised items, and shrinking drops
    // the tail.
    void SetSize(INT_PTR size, INT_PTR = -1) { m_items.resize(static_cast<size_t>(size)); }
    void RemoveAll() { m_items.clear(); }
    TYPE GetAt(INT_PTR i) const { return m_items.at(static_cast<size_t>(i)); }
    void SetAt(INT_PTR i, ARG_TYPE v) { m_items.at(static_cast<size_t>(i)) = v; }
    TYPE& ElementAt(INT_PTR i) { return m_items.at(static_cast<size_t>(i)); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
    // The const overload returns a copy, not a reference.
    TYPE operator[](INT_PTR i) const { return GetAt(i); }
    INT_PTR Add(ARG_TYPE v) {
        m_items.push_back(v);
        // Index of the item just appended.
        return GetSize() - 1;
    }
    void InsertAt(INT_PTR i, ARG_TYPE v, INT_PTR count = 1) {
        // Inserts count copies of v before index i; an i equal to GetSize appends them.
        m_items.insert(m_items.begin() + i, static_cast<size_t>(count), v);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1) {
        m_items.erase(m_items.begin() + i, m_items.begin() + i + count);
    }
    TYPE* GetData() { return m_items.data(); }

private:
    std::vector<TYPE> m_items;
};

class CStringArray : public CArray<CString, LPCSTR> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
