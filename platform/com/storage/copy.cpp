// Every step opens its source element exclusively, so copying a storage
// into itself or into one of its own elements fails on an element that is
// already open instead of recursing without end.
#include "storage/copy.h"

#include <cwchar>

namespace kvcom::storage {
namespace {

constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
// STGM_CREATE makes the target replace an element of the same name instead of failing.
constexpr DWORD kWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE;

// An SNB is a null-terminated list of names, and a null list names nothing. The match is exact and
// case-sensitive, unlike element lookup in storages.
bool listed(SNB names, const OLECHAR* name) {
    for (; names && *names; ++names)
        if (std::wcscmp(*names, name) == 0) return true;
    return false;
}

// A null kinds array excludes nothing, whatever the count says.
bool kindExcluded(DWORD count, const IID* kinds, REFIID kind) {
    for (DWORD i = 0; kinds && i < count; ++i)
        if (kinds[i] == kind) return true;
    return false;
}

} // namespace

HRESULT copyElement(IStorage* from, const OLECHAR* name, bool isStorage, IStorage* to,
                    const OLECHAR* newName) {
    if (!isStorage) {
        IStream* source = nullptr;
        IStream* target = nullptr;
        HRESULT hr = from->OpenStream(name, nullptr, kRead, 0, &source);
        if (SUCCEEDED(hr)) hr = to->CreateStream(newName, kWrite, 0, 0, &target);
        if (SUCCEEDED(hr)) {
            ULARGE_INTEGER all;
            // A byte count of all ones copies the stream through to its end.
            all.QuadPart = ~0ull;
            hr = source->CopyTo(target, all, nullptr, nullptr);
        }
        // Either pointer may still be null when an earlier step failed. The target is released
        // first, then the source.
        if (target) target->Release();
        if (source) source->Release();
        return hr;
    }
    IStorage* source = nullptr;
    IStorage* target = nullptr;
    HRESULT hr = from->OpenStorage(name, nullptr, kRead, nullptr, 0, &source);
    if (SUCCEEDED(hr)) hr = to->CreateStorage(newName, kWrite, 0, 0, &target);
    // Nested contents are copied with no exclusions, so exclude lists apply only at the top level.
    if (SUCCEEDED(hr)) hr = copyContents(source, target, 0, nullptr, nullptr);
    if (target) target->Release();
    if (source) source->Release();
    return hr;
}

HRESULT copyContents(IStorage* from, IStorage* to, DWORD excludeKindCount, const IID* excludeKinds,
                     SNB exclude) {
    IEnumSTATSTG* elements = nullptr;
    HRESULT hr = from->EnumElements(0, nullptr, 0, &elements);
    if (FAILED(hr)) return hr;
    const bool skipStorages = kindExcluded(excludeKindCount, excludeKinds, IID_IStorage);
    const bool skipStreams = kindExcluded(excludeKindCount, excludeKinds, IID_IStream);
    STATSTG stat;
    // Stops at the first failed copy, or once Next returns anything but S_OK. Each record's name
    // is freed whether or not the element was copied.
    while (SUCCEEDED(hr) && elements->Next(1, &stat, nullptr) == S_OK) {
        const bool isStorage = stat.type == STGTY_STORAGE;
        if (!listed(exclude, stat.pwcsName) && !(isStorage ? skipStorages : skipStreams))
            hr = copyElement(from, stat.pwcsName, isStorage, to, stat.pwcsName);
        CoTaskMemFree(stat.pwcsName);
    }
    elements->Release();
    // The class goes last, so a copy that failed half-way leaves it alone.
    STATSTG self{};
    // Only the class is needed, so no name is allocated.
    if (SUCCEEDED(hr)) hr = from->Stat(&self, STATFLAG_NONAME);
    if (SUCCEEDED(hr)) hr = to->SetClass(self.clsid);
    return hr;
}

} // namespace kvcom::storage
