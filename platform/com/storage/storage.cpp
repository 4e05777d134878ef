// A storage of a compound file (the root or a nested one), and the
// enumeration of its elements. Nested storages share the root's transaction:
// their Commit has nothing to do, and the root's Commit or Revert covers
// everything below it.
#include "com_internal.h"
#include "com_object.h"
#include "storage/copy.h"
#include "storage/elements.h"

#include <algorithm>

namespace kvcom::storage {

HRESULT statEntry(const Entry& entry, const std::wstring& name, DWORD mode, DWORD flags,
                  STATSTG* stat) {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    if (!(flags & STATFLAG_NONAME) && !(stat->pwcsName = taskStrDup(name)))
        return STG_E_INSUFFICIENTMEMORY;
    stat->type = entry.isStorage ? STGTY_STORAGE : STGTY_STREAM;
    // Storages always report size 0.
    stat->cbSize.QuadPart = entry.isStorage ? 0 : entry.data.size();
    stat->mtime = entry.modified;
    stat->ctime = entry.created;
    stat->grfMode = mode;
    stat->clsid = entry.clsid;
    stat->grfStateBits = entry.stateBits;
    return S_OK;
}

namespace {

// A snapshot of a storage's elements, in directory order.
class ElementList final : public ComObject<ElementList, IEnumSTATSTG> {
public:
    // The name is kept apart from the stat, so each Next hands out a fresh copy for the caller to
    // free.
    struct Item {
        std::wstring name;
        STATSTG stat; // without its name
    };
    ElementList(std::vector<Item> items, size_t next) : items_(std::move(items)), next_(next) {}
    void* findInterface(REFIID riid) {
        return riid == IID_IUnknown || riid == IID_IEnumSTATSTG ? static_cast<IEnumSTATSTG*>(this)
                                                                : nullptr;
    }
    STDMETHODIMP Next(ULONG celt, STATSTG* out, ULONG* fetched) override {
        // fetched may be null only when asking for a single element.
        if (!out || (celt > 1 && !fetched)) return STG_E_INVALIDPOINTER;
        ULONG n = 0;
        // Example: with 3 items and next_ at 2, Next(2, ...) returns one element, sets *fetched to
        // 1 and gives S_FALSE.
        for (; n < celt && next_ < items_.size(); ++n, ++next_) {
            out[n] = items_[next_].stat;
            if (!(out[n].pwcsName = taskStrDup(items_[next_].name))) {
                // A failed name copy frees the names already handed out in this call and reports
                // none fetched.
                while (n > 0)
                    CoTaskMemFree(out[--n].pwcsName);
                if (fetched) *fetched = 0;
                return STG_E_INSUFFICIENTMEMORY;
            }
        }
        if (fetched) *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG celt) override {
        // Example: with 2 items left, Skip(5) moves to the end and returns S_FALSE.
        size_t left = items_.size() - next_;
        next_ += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        next_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumSTATSTG** out) override {
        // The clone copies the items and the position, so the two enumerators advance
        // independently.
        if (!out) return STG_E_INVALIDPOINTER;
        try {
            *out = makeObject<ElementList>(items_, next_);
        } catch (const std::bad_alloc&) {
            *out = nullptr;
        }
        return *out ? S_OK : STG_E_INSUFFICIENTMEMORY;
    }

private:
    std::vector<Item> items_;
    size_t next_;
};

class Storage final : public ComObject<Storage, IStorage> {
public:
    // Only non-root storages count toward openCount. The root (null entry_) is not tracked.
    Storage(std::shared_ptr<Document> doc, std::shared_ptr<Entry> entry, DWORD mode)
        : doc_(std::move(doc)), entry_(std::move(entry)), mode_(mode) {
        if (entry_) ++entry_->openCount;
    }
    ~Storage() override {
        // The count changes under the document lock, like every other access to the tree. doc_
        // keeps the Document alive until after this.
        std::lock_guard lock(doc_->mutex);
        if (entry_) --entry_->openCount;
    }
    void* findInterface(REFIID riid) {
        return riid == IID_IUnknown || riid == IID_IStorage ? static_cast<IStorage*>(this)
                                                            : nullptr;
    }

    STDMETHODIMP CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD,
                              IStream** stm) override {
        return createElement(name, mode, false, reinterpret_cast<void**>(stm));
    }
    STDMETHODIMP CreateStorage(const OLECHAR* name, DWORD mode, DWORD, DWORD,
                               IStorage** stg) override {
        return createElement(name, mode, true, reinterpret_cast<void**>(stg));
    }
    STDMETHODIMP OpenStream(const OLECHAR* name, void*, DWORD mode, DWORD, IStream** stm) override {
        return openElement(name, mode, false, reinterpret_cast<void**>(stm));
    }
    STDMETHODIMP OpenStorage(const OLECHAR* name, IStorage*, DWORD mode, SNB, DWORD,
                             IStorage** stg) override {
        return openElement(name, mode, true, reinterpret_cast<void**>(stg));
    }

    // No lock is held while copying: the copy goes through the interfaces
    // of both storages, which take it themselves.
    STDMETHODIMP CopyTo(DWORD excludeKindCount, const IID* excludeKinds, SNB exclude,
                        IStorage* dest) override {
        if (!dest) return STG_E_INVALIDPOINTER;
        return copyContents(this, dest, excludeKindCount, excludeKinds, exclude);
    }
    STDMETHODIMP MoveElementTo(const OLECHAR* name, IStorage* dest, const OLECHAR* newName,
                               DWORD flags) override {
        if (!name || !dest || !newName) return STG_E_INVALIDPOINTER;
        if (flags != STGMOVE_MOVE && flags != STGMOVE_COPY) return STG_E_INVALIDFLAG;
        bool isStorage = false;
        {
            std::lock_guard lock(doc_->mutex);
            Entry* me = self();
            // A move needs write access here to remove the source afterwards. A copy only needs
            // this storage to still be in the tree.
            HRESULT hr = flags == STGMOVE_MOVE ? checkWritable(me) : (me ? S_OK : STG_E_REVERTED);
            if (FAILED(hr)) return hr;
            auto element = me->child(name);
            if (!element) return STG_E_FILENOTFOUND;
            isStorage = element->isStorage;
        }
        HRESULT hr = copyElement(this, name, isStorage, dest, newName);
        // The source is destroyed only after the copy succeeded, so a failed move leaves it in
        // place.
        if (SUCCEEDED(hr) && flags == STGMOVE_MOVE) hr = DestroyElement(name);
        return hr;
    }

    STDMETHODIMP Commit(DWORD) override {
        std::lock_guard lock(doc_->mutex);
        // A storage detached by DestroyElement or by a revert answers STG_E_REVERTED before
        // anything else.
        if (!self()) return STG_E_REVERTED;
        return entry_ ? S_OK : doc_->commit();
    }
    STDMETHODIMP Revert() override {
        std::lock_guard lock(doc_->mutex);
        if (!self()) return STG_E_REVERTED;
        return entry_ ? S_OK : doc_->revert();
    }

    STDMETHODIMP EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        std::lock_guard lock(doc_->mutex);
        Entry* me = self();
        if (!me) return STG_E_REVERTED;
        try {
            std::vector<ElementList::Item> items;
            // A snapshot: later changes to the storage do not show.
            for (const auto& c : me->children) {
                items.push_back({c->name, {}});
                // Each item's stat is taken without a name and with mode 0, so it allocates
                // nothing.
                statEntry(*c, c->name, 0, STATFLAG_NONAME, &items.back().stat);
            }
            // Sorted by compareNames, the same order siblings get in the written directory.
            std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
                return compareNames(toUtf16(a.name), toUtf16(b.name)) < 0;
            });
            *out = makeObject<ElementList>(std::move(items), 0);
        } catch (const std::bad_alloc&) {
        }
        // A bad_alloc leaves *out null and is reported as out of memory.
        return *out ? S_OK : STG_E_INSUFFICIENTMEMORY;
    }

    STDMETHODIMP DestroyElement(const OLECHAR* name) override {
        if (!name) return STG_E_INVALIDPOINTER;
        std::lock_guard lock(doc_->mutex);
        Entry* me = self();
        HRESULT hr = checkWritable(me);
        if (FAILED(hr)) return hr;
        // Names match case-insensitively.
        auto it = std::find_if(me->children.begin(), me->children.end(),
                               [&](const auto& c) { return equalsIgnoreCase(c->name, name); });
        if (it == me->children.end()) return STG_E_FILENOTFOUND;
        (*it)->detachTree(); // open interfaces on it now answer STG_E_REVERTED
        me->children.erase(it);
        touch(*me);
        return S_OK;
    }

    STDMETHODIMP RenameElement(const OLECHAR* oldName, const OLECHAR* newName) override {
        if (!oldName || !newName) return STG_E_INVALIDPOINTER;
        std::lock_guard lock(doc_->mutex);
        Entry* me = self();
        HRESULT hr = checkWritable(me);
        if (FAILED(hr)) return hr;
        if (!isValidElementName(newName)) return STG_E_INVALIDNAME;
        auto element = me->child(oldName);
        if (!element) return STG_E_FILENOTFOUND;
        // A new name that differs only in case finds the element itself, so that rename is
        // allowed.
        auto existing = me->child(newName);
        // Any other element with the new name blocks the rename.
        if (existing && existing != element) return STG_E_ACCESSDENIED;
        element->name = newName;
        touch(*me);
        return S_OK;
    }

    STDMETHODIMP SetElementTimes(const OLECHAR* name, const FILETIME* ctime, const FILETIME*,
                                 const FILETIME* mtime) override {
        std::lock_guard lock(doc_->mutex);
        Entry* me = self();
        HRESULT hr = checkWritable(me);
        if (FAILED(hr)) return hr;
        Entry* target = me;
        // A null name sets the times of this storage itself. The access-time argument is ignored.
        if (name) {
            auto element = me->child(name);
            if (!element) return STG_E_FILENOTFOUND;
            target = element.get();
        }
        // Only storages keep times in the file; for a stream this changes nothing.
        if (ctime) target->created = *ctime;
        if (mtime) target->modified = *mtime;
        doc_->markDirty();
        return S_OK;
    }

    STDMETHODIMP SetClass(REFCLSID clsid) override {
        std::lock_guard lock(doc_->mutex);
        Entry* me = self();
        HRESULT hr = checkWritable(me);
        if (FAILED(hr)) return hr;
        me->clsid = clsid;
        doc_->markDirty();
        return S_OK;
    }

    STDMETHODIMP SetStateBits(DWORD stateBits, DWORD mask) override {
        std::lock_guard lock(doc_->mutex);
        Entry* me = self();
        HRESULT hr = checkWritable(me);
        if (FAILED(hr)) return hr;
        // Only the masked bits change. Example: old bits 1100, stateBits 0101 and mask 0011 give
        // 1101.
        me->stateBits = (me->stateBits & ~mask) | (stateBits & mask);
        doc_->markDirty();
        return S_OK;
    }

    STDMETHODIMP Stat(STATSTG* stat, DWORD flags) override {
        std::lock_guard lock(doc_->mutex);
        Entry* me = self();
        if (!me) return STG_E_REVERTED;
        // The root reports the file's path as its name.
        std::wstring name;
        if (entry_) {
            name = me->name;
        } else {
            // With an input length of -1, the first call returns the wide length including the
            // terminator. The second call converts into that space, and the terminator is then
            // dropped. If the first call fails, size is 0 and the name ends up empty.
            int size = MultiByteToWideChar(CP_ACP, 0, doc_->path().c_str(), -1, nullptr, 0);
            name.resize(size > 0 ? size_t(size) : 1);
            if (size > 0)
                MultiByteToWideChar(CP_ACP, 0, doc_->path().c_str(), -1, name.data(), size);
            name.resize(name.size() - 1);
        }
        return statEntry(*me, name, mode_, flags, stat);
    }

private:
    // The entry this storage stands for, or null once it left the tree.
    Entry* self() const {
        // The root is looked up through the document every time, so after a revert it is the
        // reloaded tree.
        if (!entry_) return doc_->root().get();
        return entry_->detached ? nullptr : entry_.get();
    }
    HRESULT checkWritable(Entry* me) const {
        if (!me) return STG_E_REVERTED;
        return (mode_ & 3) == STGM_READ ? STG_E_ACCESSDENIED : S_OK;
    }
    // Only nested storages get a new modified time; the root's times stay as they are. Either way
    // the document is marked for writing.
    void touch(Entry& me) {
        if (entry_) me.modified = currentFileTime();
        doc_->markDirty();
    }

    // Elements are opened one at a time (exclusive sharing) and never with
    // more access than this storage has.
    HRESULT checkElementMode(DWORD mode) const {
        // Example: STGM_READWRITE | STGM_SHARE_EXCLUSIVE through a read-only storage gives
        // STG_E_ACCESSDENIED. STGM_READ | STGM_SHARE_DENY_WRITE gives STG_E_INVALIDFLAG whatever
        // this storage's mode.
        if (!isValidAccess(mode) || (mode & 0x70) != STGM_SHARE_EXCLUSIVE) return STG_E_INVALIDFLAG;
        if ((mode & 3) != STGM_READ && (mode_ & 3) == STGM_READ) return STG_E_ACCESSDENIED;
        return S_OK;
    }

    HRESULT createElement(const OLECHAR* name, DWORD mode, bool isStorage, void** out) {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (!name) return STG_E_INVALIDNAME;
        std::lock_guard lock(doc_->mutex);
        Entry* me = self();
        HRESULT hr = checkWritable(me);
        if (FAILED(hr) || FAILED(hr = checkElementMode(mode))) return hr;
        if ((mode & 3) == STGM_READ) return STG_E_INVALIDFLAG; // a new element is written
        if (!isValidElementName(name)) return STG_E_INVALIDNAME;
        try {
            auto existing = me->child(name);
            if (existing) {
                if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
                // An element that is open cannot be replaced. Otherwise it is detached, so a
                // lingering interface answers STG_E_REVERTED, and then removed.
                if (existing->openCount > 0) return STG_E_ACCESSDENIED;
                existing->detachTree();
                std::erase(me->children, existing);
            }
            auto entry = std::make_shared<Entry>();
            entry->name = name;
            entry->isStorage = isStorage;
            // New streams start empty with zero times, which the writer does not store for streams
            // anyway.
            if (isStorage) entry->created = entry->modified = currentFileTime();
            // The new element goes at the end. Its order on disk and in enumeration comes from
            // sorting, not from this vector.
            me->children.push_back(entry);
            touch(*me);
            return handOut(entry, mode, isStorage, out);
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
    }

    HRESULT openElement(const OLECHAR* name, DWORD mode, bool isStorage, void** out) {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (!name) return STG_E_INVALIDNAME;
        std::lock_guard lock(doc_->mutex);
        Entry* me = self();
        if (!me) return STG_E_REVERTED;
        HRESULT hr = checkElementMode(mode);
        if (FAILED(hr)) return hr;
        // Opening never creates, so STGM_CREATE is refused.
        if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
        auto entry = me->child(name);
        // A name held by the other kind of element reports STG_E_FILENOTFOUND, just as a missing
        // one does.
        if (!entry || entry->isStorage != isStorage) return STG_E_FILENOTFOUND;
        // Any open interface on the element blocks a second open. This exclusive sharing is what
        // makes copying a storage into itself fail in the copy code.
        if (entry->openCount > 0) return STG_E_ACCESSDENIED;
        return handOut(entry, mode, isStorage, out);
    }

    HRESULT handOut(std::shared_ptr<Entry> entry, DWORD mode, bool isStorage, void** out) {
        // The child shares this document and gets the mode it was opened with, not this storage's
        // mode.
        if (isStorage)
            *out = static_cast<IStorage*>(makeObject<Storage>(doc_, std::move(entry), mode));
        else
            *out = newStream(doc_, std::move(entry), mode);
        return *out ? S_OK : STG_E_INSUFFICIENTMEMORY;
    }

    // Keeps the Document, and through it the file and its lock, alive while this interface exists.
    std::shared_ptr<Document> doc_;
    std::shared_ptr<Entry> entry_; // null: the root, whichever tree the document holds
    // The mode this storage was opened with. Its access bits decide writes here and the access
    // allowed to elements opened through it.
    DWORD mode_;
};

} // namespace

// A null entry gives a root storage, which follows whatever tree the document holds.
IStorage* newStorage(std::shared_ptr<Document> doc, std::shared_ptr<Entry> entry, DWORD mode) {
    return makeObject<Storage>(std::move(doc), std::move(entry), mode);
}

} // namespace kvcom::storage
