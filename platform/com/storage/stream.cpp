// A stream of a compound file: bytes of an entry with a seek position.
#include "com_internal.h"
#include "com_object.h"
#include "storage/elements.h"

#include <algorithm>
#include <cstring>

namespace kvcom::storage {
namespace {

class Stream final : public ComObject<Stream, IStream> {
public:
    // position is passed only by Clone; a stream from newStream starts at offset 0.
    Stream(std::shared_ptr<Document> doc, std::shared_ptr<Entry> entry, DWORD mode, bool counted,
           uint64_t position = 0)
        : doc_(std::move(doc)), entry_(std::move(entry)), mode_(mode), counted_(counted),
          position_(position) {
        if (counted_) ++entry_->openCount;
    }
    // The lock is taken because openCount is shared with the entry's other stream objects.
    ~Stream() override {
        std::lock_guard lock(doc_->mutex);
        if (counted_) --entry_->openCount;
    }
    // IStream derives from ISequentialStream and IUnknown, so one pointer serves all three
    // identifiers; any other identifier gets null.
    void* findInterface(REFIID riid) {
        if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream)
            return static_cast<IStream*>(this);
        return nullptr;
    }

    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead) *pcbRead = 0;
        // A null buffer is allowed only for a zero-byte read.
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        std::lock_guard lock(doc_->mutex);
        // A detached entry makes every operation that touches it fail with STG_E_REVERTED.
        if (entry_->detached) return STG_E_REVERTED;
        // The low two bits hold the access mode; only write-only streams are refused, so STGM_READ
        // and STGM_READWRITE both read.
        if ((mode_ & 3) == STGM_WRITE) return STG_E_ACCESSDENIED;
        const auto& data = entry_->data;
        // Reads stop at the end of the data: with 10 bytes and position 8, a request for 5 gives n
        // = 2; a position at or past the end (Seek allows that) gives 0 and still S_OK.
        ULONG n =
            position_ >= data.size() ? 0 : ULONG(std::min<uint64_t>(cb, data.size() - position_));
        if (n) std::memcpy(pv, data.data() + position_, n);
        position_ += n;
        if (pcbRead) *pcbRead = n;
        return S_OK;
    }

    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten) *pcbWritten = 0;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        std::lock_guard lock(doc_->mutex);
        HRESULT hr = checkWritable();
        if (FAILED(hr)) return hr;
        if (cb == 0) return S_OK;
        // Seek keeps position_ at most INT64_MAX, so adding a ULONG cannot wrap and this check
        // sees the true end offset.
        if (position_ + cb > kMaxStreamSize) return STG_E_MEDIUMFULL;
        auto& data = entry_->data;
        try {
            // Writing past the end first grows the data to the new end; Write never shrinks it.
            if (data.size() < position_ + cb) data.resize(size_t(position_ + cb));
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        std::memcpy(data.data() + position_, pv, cb);
        position_ += cb;
        doc_->markDirty();
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }

    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        std::lock_guard lock(doc_->mutex);
        if (entry_->detached) return STG_E_REVERTED;
        int64_t base = 0;
        switch (origin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = int64_t(position_);
            break;
        case STREAM_SEEK_END:
            base = int64_t(entry_->data.size());
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        // The result must land in [0, INT64_MAX]: with base 100, a move of -100 gives 0 and -101
        // is refused; positions past the end are allowed.
        if (move.QuadPart < -base || move.QuadPart > INT64_MAX - base) return STG_E_INVALIDFUNCTION;
        position_ = uint64_t(base + move.QuadPart);
        if (newPosition) newPosition->QuadPart = position_;
        return S_OK;
    }

    STDMETHODIMP SetSize(ULARGE_INTEGER newSize) override {
        std::lock_guard lock(doc_->mutex);
        HRESULT hr = checkWritable();
        if (FAILED(hr)) return hr;
        if (newSize.QuadPart > kMaxStreamSize) return STG_E_MEDIUMFULL;
        try {
            // This both shrinks and grows; position_ is left alone and may end up past the new
            // end, where Read returns nothing.
            entry_->data.resize(size_t(newSize.QuadPart));
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        doc_->markDirty();
        return S_OK;
    }

    // Copies in pieces without holding this file's lock while writing, since
    // the destination may be a stream of the same file.
    STDMETHODIMP CopyTo(IStream* dest, ULARGE_INTEGER cb, ULARGE_INTEGER* read,
                        ULARGE_INTEGER* written) override {
        if (read) read->QuadPart = 0;
        if (written) written->QuadPart = 0;
        if (!dest) return STG_E_INVALIDPOINTER;
        char buffer[16384];
        uint64_t left = cb.QuadPart;
        // Read takes and drops the lock for each piece, so dest->Write runs unlocked; a read of 0
        // bytes means the data ended before cb bytes were copied.
        while (left > 0) {
            ULONG got = 0;
            HRESULT hr = Read(buffer, ULONG(std::min<uint64_t>(left, sizeof buffer)), &got);
            if (FAILED(hr)) return hr;
            if (got == 0) break;
            if (read) read->QuadPart += got;
            ULONG put = 0;
            hr = dest->Write(buffer, got, &put);
            // Bytes the destination accepted are counted before its error is returned; left falls
            // by what was read even if fewer bytes were written.
            if (written) written->QuadPart += put;
            if (FAILED(hr)) return hr;
            left -= got;
        }
        return S_OK;
    }

    // A stream has no transaction of its own: it lives in its storage's.
    STDMETHODIMP Commit(DWORD) override { return reverted() ? STG_E_REVERTED : S_OK; }
    // Both only report whether the entry has been detached; reverted() takes the lock for that
    // check.
    STDMETHODIMP Revert() override { return reverted() ? STG_E_REVERTED : S_OK; }
    // Region locking is not supported, so both region calls always fail.
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }

    STDMETHODIMP Stat(STATSTG* stat, DWORD flags) override {
        std::lock_guard lock(doc_->mutex);
        if (entry_->detached) return STG_E_REVERTED;
        return statEntry(*entry_, entry_->name, mode_, flags, stat);
    }

    STDMETHODIMP Clone(IStream** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        std::lock_guard lock(doc_->mutex);
        *out = nullptr;
        if (entry_->detached) return STG_E_REVERTED;
        // The clone shares entry_ and starts at this position, then moves on its own; counted is
        // false, so it leaves openCount alone.
        try {
            *out = makeObject<Stream>(doc_, entry_, mode_, false, position_);
        } catch (const std::bad_alloc&) {
        }
        // A failed allocation leaves *out null, which is reported as STG_E_INSUFFICIENTMEMORY.
        return *out ? S_OK : STG_E_INSUFFICIENTMEMORY;
    }

private:
    bool reverted() {
        std::lock_guard lock(doc_->mutex);
        return entry_->detached;
    }
    // Callers hold doc_->mutex; STGM_READ is zero in the low bits, so read-only streams refuse
    // writes and resizes.
    HRESULT checkWritable() const {
        if (entry_->detached) return STG_E_REVERTED;
        return (mode_ & 3) == STGM_READ ? STG_E_ACCESSDENIED : S_OK;
    }

    // Supplies the mutex that guards entry data and the dirty mark set by Write and SetSize.
    std::shared_ptr<Document> doc_;
    // Shared with any clones, so all of them see the same bytes.
    std::shared_ptr<Entry> entry_;
    DWORD mode_;
    // True when this object added to entry_->openCount and must take it back in the destructor.
    bool counted_;
    // Each stream object's own offset; it may lie beyond the end of the data.
    uint64_t position_;
};

} // namespace

// Each call makes a fresh stream that adds to entry->openCount for as long as it lives.
IStream* newStream(std::shared_ptr<Document> doc, std::shared_ptr<Entry> entry, DWORD mode) {
    return makeObject<Stream>(std::move(doc), std::move(entry), mode, true);
}

} // namespace kvcom::storage
