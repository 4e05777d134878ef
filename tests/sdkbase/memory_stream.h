// An IStream over a byte vector, for the persistence tests; a stream can
// be told to fail its reads.
#pragma once
#include <objbase.h>

#include <cstring>
#include <string>
#include <vector>

// Reads copy from position onward and move it forward. Writes always append at the end and leave
// position alone. Reference counting is faked, so the object is never deleted through Release and
// lives wherever the test declares it.
class MemoryStream : public IStream {
public:
    std::vector<BYTE> bytes;
    size_t position = 0;
    bool failReads = false;

    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    // Fixed counts: nothing is counted, so the caller owns the stream's lifetime.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        // A forced failure returns before position or the read count is touched.
        if (failReads) return STG_E_READFAULT;
        // The lesser of the request and the bytes left: with 5 bytes left and 24 asked, n is 5. At
        // the end, n is 0 and the result is still S_OK, a short read.
        ULONG n = (ULONG)std::min<size_t>(cb, bytes.size() - position);
        if (n) std::memcpy(pv, bytes.data() + position, n);
        position += n;
        if (pcbRead) *pcbRead = n;
        return S_OK;
    }
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        const BYTE* p = (const BYTE*)pv;
        // Appends whatever position says, so two saves leave two copies, and a reader at position
        // 0 sees the first one.
        bytes.insert(bytes.end(), p, p + cb);
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }
    STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Commit(DWORD) override { return S_OK; }
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

    // The stream's content read as 16-bit characters (what WriteInt writes).
    std::u16string units() const {
        // Two bytes per unit; a trailing odd byte is dropped.
        return std::u16string((const char16_t*)bytes.data(), bytes.size() / 2);
    }
    void setUnits(const std::u16string& text) {
        // Replaces the whole content and rewinds, so the next read starts at the first unit.
        bytes.assign((const BYTE*)text.data(), (const BYTE*)(text.data() + text.size()));
        position = 0;
    }
};
