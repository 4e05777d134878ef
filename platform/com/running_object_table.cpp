// The running object table of the process. Every registration holds a
// reference to its object until it is revoked (or its thread's apartment
// ends): with no other processes to look objects up, a registration without
// the keep-alive flag could otherwise hand out an object already destroyed.
#include "com_internal.h"
#include "com_object.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using kvcom::ComObject;

// A snapshot of monikers, enumerated in order.
class MonikerList final : public ComObject<MonikerList, IEnumMoniker> {
public:
    // Both the copied list and each moniker get their own reference, so a snapshot stays usable
    // after Revoke drops the table's references; `next` lets Clone resume at the same position.
    explicit MonikerList(std::vector<IMoniker*> items, size_t next = 0)
        : items_(std::move(items)), next_(next) {
        for (IMoniker* m : items_)
            m->AddRef();
    }
    ~MonikerList() override {
        for (IMoniker* m : items_)
            m->Release();
    }
    void* findInterface(REFIID riid) {
        return riid == IID_IUnknown || riid == IID_IEnumMoniker ? static_cast<IEnumMoniker*>(this)
                                                                : nullptr;
    }
    // `fetched` may be null only when at most one moniker is asked for. Each moniker handed out
    // gets an AddRef that the caller owns. For example, with 3 items, next_ at 2 and celt 2, one
    // moniker is copied, *fetched is 1 and the result is S_FALSE.
    STDMETHODIMP Next(ULONG celt, IMoniker** out, ULONG* fetched) override {
        if (!out || (celt > 1 && !fetched)) return E_INVALIDARG;
        ULONG n = 0;
        for (; n < celt && next_ < items_.size(); ++n, ++next_) {
            out[n] = items_[next_];
            out[n]->AddRef();
        }
        if (fetched) *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    // The step is clamped to what is left, so next_ never passes the end. For example, with 2 left
    // and celt 5, next_ moves to the end and the result is S_FALSE.
    STDMETHODIMP Skip(ULONG celt) override {
        size_t left = items_.size() - next_;
        next_ += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        next_ = 0;
        return S_OK;
    }
    // The new list AddRefs the monikers again and keeps the current position. A bad_alloc from
    // copying the vector and a null from makeObject both end as E_OUTOFMEMORY.
    STDMETHODIMP Clone(IEnumMoniker** out) override {
        if (!out) return E_POINTER;
        try {
            *out = kvcom::makeObject<MonikerList>(items_, next_);
        } catch (const std::bad_alloc&) {
            *out = nullptr;
        }
        return *out ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::vector<IMoniker*> items_;
    size_t next_;
};

// The entry owns one reference to `object` and one to `name`, and Revoke releases both. `changed`
// starts as the registration time. `owner` is the registering thread, which revokeThread matches
// on.
struct Entry {
    DWORD cookie;
    IUnknown* object;
    IMoniker* name;
    FILETIME changed;
    std::thread::id owner;
};

class RunningObjectTable final : public IRunningObjectTable {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = riid == IID_IUnknown || riid == IID_IRunningObjectTable
                   ? static_cast<IRunningObjectTable*>(this)
                   : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // The table lives as long as the process.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    // *cookie is set to 0 before any check, so every failure leaves it 0. Only the keep-alive and
    // any-client flags are accepted.
    STDMETHODIMP Register(DWORD flags, IUnknown* object, IMoniker* name, DWORD* cookie) override {
        if (!cookie) return E_INVALIDARG;
        *cookie = 0;
        if (!object || !name) return E_INVALIDARG;
        if (flags & ~DWORD(ROTFLAGS_REGISTRATIONKEEPSALIVE | ROTFLAGS_ALLOWANYCLIENT))
            return E_INVALIDARG;
        // This check is made before mutex_ is taken, because IsRunning locks it through GetObject
        // and std::mutex is not recursive. A duplicate name is still registered; only the success
        // code differs.
        const bool duplicate = IsRunning(name) == S_OK;
        // The references are taken before the push, so the bad_alloc path must give them back.
        object->AddRef();
        name->AddRef();
        try {
            std::lock_guard lock(mutex_);
            // Cookies count up from 1, in registration order.
            entries_.push_back(
                {nextCookie_, object, name, kvcom::currentFileTime(), std::this_thread::get_id()});
            *cookie = nextCookie_++;
        } catch (const std::bad_alloc&) {
            name->Release();
            object->Release();
            return E_OUTOFMEMORY;
        }
        return duplicate ? MK_S_MONIKERALREADYREGISTERED : S_OK;
    }

    // The entry is removed under the lock, but its references are released after it. A Release
    // that destroys the object may call back into this table, which would otherwise block on
    // mutex_. An unknown or already revoked cookie gives E_INVALIDARG.
    STDMETHODIMP Revoke(DWORD cookie) override {
        Entry removed;
        {
            std::lock_guard lock(mutex_);
            auto it = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const Entry& e) { return e.cookie == cookie; });
            if (it == entries_.end()) return E_INVALIDARG;
            removed = *it;
            entries_.erase(it);
        }
        removed.name->Release();
        removed.object->Release();
        return S_OK;
    }

    // Any failure of GetObject, including a null name, reads as S_FALSE. The reference it hands
    // out is dropped at once.
    STDMETHODIMP IsRunning(IMoniker* name) override {
        IUnknown* object = nullptr;
        if (FAILED(GetObject(name, &object))) return S_FALSE;
        object->Release();
        return S_OK;
    }

    // Entries are kept in registration order, so when a name is registered twice the oldest entry
    // wins. Each moniker's IsEqual runs while mutex_ is held.
    STDMETHODIMP GetObject(IMoniker* name, IUnknown** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!name) return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            if (name->IsEqual(e.name) == S_OK) {
                e.object->AddRef();
                *object = e.object;
                return S_OK;
            }
        return MK_E_UNAVAILABLE;
    }

    // This stores the caller's time as given. An unknown cookie gives E_INVALIDARG.
    STDMETHODIMP NoteChangeTime(DWORD cookie, FILETIME* time) override {
        if (!time) return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        for (Entry& e : entries_)
            if (e.cookie == cookie) {
                e.changed = *time;
                return S_OK;
            }
        return E_INVALIDARG;
    }

    // The same first-match rule as GetObject applies. The time is the registration time unless
    // NoteChangeTime replaced it.
    STDMETHODIMP GetTimeOfLastChange(IMoniker* name, FILETIME* time) override {
        if (!name || !time) return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            if (name->IsEqual(e.name) == S_OK) {
                *time = e.changed;
                return S_OK;
            }
        return MK_E_UNAVAILABLE;
    }

    // The MonikerList is built while the lock is held, so its AddRefs happen before any concurrent
    // Revoke can release those monikers. Duplicates appear in registration order.
    STDMETHODIMP EnumRunning(IEnumMoniker** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        try {
            std::vector<IMoniker*> names;
            std::lock_guard lock(mutex_);
            for (const Entry& e : entries_)
                names.push_back(e.name);
            *out = kvcom::makeObject<MonikerList>(std::move(names));
        } catch (const std::bad_alloc&) {
        }
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // Cookies are collected under the lock and revoked afterwards, because Revoke locks on its
    // own. A cookie revoked by another thread in between just yields an ignored E_INVALIDARG.
    void revokeThread(std::thread::id owner) {
        std::vector<DWORD> cookies;
        {
            std::lock_guard lock(mutex_);
            for (const Entry& e : entries_)
                if (e.owner == owner) cookies.push_back(e.cookie);
        }
        for (DWORD cookie : cookies)
            Revoke(cookie);
    }

private:
    std::mutex mutex_;
    std::vector<Entry> entries_;
    DWORD nextCookie_ = 1;
};

// Never destroyed: at process exit its objects may belong to unloaded code.
RunningObjectTable& table() {
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static auto* rot = new RunningObjectTable;
    return *rot;
}

} // namespace

void kvcom::revokeRunningObjectsOfThisThread() {
    table().revokeThread(std::this_thread::get_id());
}

// The first argument is ignored. Because AddRef and Release are constant, the caller's reference
// needs no balancing.
extern "C" HRESULT WINAPI GetRunningObjectTable(DWORD, LPRUNNINGOBJECTTABLE* rot) {
    if (!rot) return E_INVALIDARG;
    *rot = nullptr;
    if (!kvcom::apartmentActive()) return CO_E_NOTINITIALIZED;
    *rot = &table();
    return S_OK;
}
