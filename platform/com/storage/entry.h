// The in-memory model of a compound file: a tree of storages and streams.
// A whole file is read into this model, changed there, and written out anew
// on commit.
#pragma once
#include "objbase.h"

#include <memory>
#include <string>
#include <vector>

namespace kvcom::storage {

struct Entry {
    std::wstring name;
    bool isStorage = false;
    CLSID clsid{};
    DWORD stateBits = 0;
    FILETIME created{};
    FILETIME modified{};
    std::vector<uint8_t> data; // stream contents
    std::vector<std::shared_ptr<Entry>> children;
    // Set when the entry leaves the tree (destroyed, or dropped by a revert):
    // interfaces still open on it then answer STG_E_REVERTED.
    bool detached = false;
    // Open interfaces on this element (a clone of a stream not counted):
    // elements are opened with exclusive sharing only.
    int openCount = 0;

    std::shared_ptr<Entry> child(const std::wstring& childName) const;
    void detachTree();
};

// Element names hold 1 to 31 UTF-16 code units and none of / \ : !
bool isValidElementName(const std::wstring& name);

// The order of siblings in a compound file's directory: shorter names first,
// then code unit by code unit after upper-casing.
int compareNames(const std::u16string& a, const std::u16string& b);

// Streams are kept below 2 GiB: the format's version 3 stores 32-bit sizes.
constexpr uint64_t kMaxStreamSize = 0x7FFFFFFF;

} // namespace kvcom::storage
