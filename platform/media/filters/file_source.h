// "File Source (Async.)": hands a file's bytes to the filter downstream
// through IAsyncReader on its one pin, "Output" (MEDIATYPE_Stream). The pin
// appears once a file is loaded, so a failed Load shows up as a missing pin.
// Reads are served synchronously: Request completes at once and WaitForNext
// hands the completed requests back in order.
#pragma once
#include "engine/file_byte_source.h"

#include <streams.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace kv::filters {

class CFileSourceAsync;

class CAsyncOutputPin final : public CBasePin, public IAsyncReader {
public:
    CAsyncOutputPin(CFileSourceAsync* filter, CCritSec* lock, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT CheckConnect(IPin* pin) override;

    // IAsyncReader
    STDMETHODIMP RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props,
                                  IMemAllocator** actual) override;
    STDMETHODIMP Request(IMediaSample* sample, DWORD_PTR user) override;
    STDMETHODIMP WaitForNext(DWORD timeout, IMediaSample** sample, DWORD_PTR* user) override;
    STDMETHODIMP SyncReadAligned(IMediaSample* sample) override;
    STDMETHODIMP SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
    STDMETHODIMP Length(LONGLONG* total, LONGLONG* available) override;
    // One pair serves IPin and IAsyncReader alike: an output pin is never
    // flushed through IPin, so both mean "cancel and refuse reads".
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

private:
    HRESULT readInto(IMediaSample* sample);
    CFileSourceAsync* source_;
    struct Done {
        IMediaSample* sample;
        DWORD_PTR user;
        HRESULT status;
    };
    std::mutex queueLock_;
    std::condition_variable queueChanged_;
    std::deque<Done> done_;
    bool flushing_ = false;
};

class CFileSourceAsync final : public CBaseFilter, public IFileSourceFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CFileSourceAsync() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    // IFileSourceFilter
    STDMETHODIMP Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override;

    media::ByteSource* file() { return file_.get(); }
    const CMediaType& streamType() const { return type_; }

private:
    CFileSourceAsync(LPUNKNOWN outer, HRESULT* phr);
    CCritSec lock_;
    std::unique_ptr<media::FileByteSource> file_;
    std::wstring fileName_;
    CMediaType type_;
    CAsyncOutputPin* pin_ = nullptr;
};

// Byte-stream subtype from a file name's extension (MEDIASUBTYPE_None when
// unknown): a hint only, the decoder probes the bytes.
GUID streamSubtypeForPath(const std::wstring& path);

// A task-memory copy of a source's file name, as GetCurFile hands it out.
HRESULT copyFileName(const std::wstring& name, LPOLESTR* out);

// Opens a source's file; a failure is logged and mapped to the status Load
// returns (a missing file or folder, no access, or E_FAIL).
HRESULT openSourceFile(LPCOLESTR fileName, std::unique_ptr<media::FileByteSource>* file);

} // namespace kv::filters
