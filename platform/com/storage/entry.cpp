/*
 * Provides lookup, detaching, name checks and sibling ordering for the entry tree. compareNames
 * gives both the order the writer sorts siblings in and the order enumeration reports.
 */
#include "storage/entry.h"
#include "com_internal.h"

namespace kvcom::storage {

std::shared_ptr<Entry> Entry::child(const std::wstring& childName) const {
    // Case-insensitive match, returning the first one found.
    for (const auto& c : children)
        if (equalsIgnoreCase(c->name, childName)) return c;
    return nullptr;
}

void Entry::detachTree() {
    detached = true;
    for (const auto& c : children)
        c->detachTree();
}

bool isValidElementName(const std::wstring& name) {
    if (name.empty() || toUtf16(name).size() > 31) return false;
    return name.find_first_of(L"/\\:!") == std::wstring::npos;
}

int compareNames(const std::u16string& a, const std::u16string& b) {
    // Example: "ab" sorts before "ABC" on length alone. "ab" and "AC" compare after upper-casing,
    // and B comes before C.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        WCHAR x = upperCase(WCHAR(a[i])), y = upperCase(WCHAR(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace kvcom::storage
