/*
 * Implements a DirectShow asynchronous file source. The filter loads one file through
 * IFileSourceFilter, remembers its media type, and only then creates its single output pin. The
 * pin serves IAsyncReader: reads happen synchronously inside Request(), and finished samples wait
 * in a queue guarded by one mutex until WaitForNext() hands them out. BeginFlush and EndFlush
 * toggle a flag under that same mutex, which wakes waiters and refuses new requests.
 */
#include "file_source.h"

#include "filter_ids.h"
#include "win32/text_std.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace kv::filters {

HRESULT copyFileName(const std::wstring& name, LPOLESTR* out) {
    // The size includes the terminating null, which is copied too. The buffer comes from
    // CoTaskMemAlloc because COM callers free it with CoTaskMemFree.
    const size_t bytes = (name.size() + 1) * sizeof(WCHAR);
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*out) return E_OUTOFMEMORY;
    std::copy(name.c_str(), name.c_str() + name.size() + 1, *out);
    return S_OK;
}

HRESULT openSourceFile(LPCOLESTR fileName, std::unique_ptr<media::FileByteSource>* file) {
    std::string error;
    int code = 0;
    *file = media::FileByteSource::open(kv::toNarrow(fileName), &error, &code);
    if (*file) return S_OK;
    OutputDebugStringA((std::string(kDebugPrefix) + error + "\n").c_str());
    // The errno from opening becomes the nearest Windows error; any other code becomes E_FAIL.
    switch (code) {
    case ENOENT:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EISDIR: // a folder, as the platform answers for opening one as a file
        return E_ACCESSDENIED;
    case ENODEV: // a FIFO, socket or device: not a file that can be read as media
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    default:
        return E_FAIL;
    }
}

GUID streamSubtypeForPath(const std::wstring& path) {
    const size_t dot = path.rfind(L'.');
    std::wstring ext = dot == std::wstring::npos ? L"" : path.substr(dot + 1);
    // Lower-casing makes MOV and mov match. A name without a dot, or with an unknown extension,
    // yields MEDIASUBTYPE_None.
    std::transform(ext.begin(), ext.end(), ext.begin(), ::towlower);
    if (ext == L"avi") return MEDIASUBTYPE_Avi;
    if (ext == L"mpg" || ext == L"mpeg") return MEDIASUBTYPE_MPEG1System;
    if (ext == L"m1v") return MEDIASUBTYPE_MPEG1Video;
    if (ext == L"mov" || ext == L"qt") return MEDIASUBTYPE_QTMovie;
    if (ext == L"wmv" || ext == L"asf") return MEDIASUBTYPE_Asf;
    if (ext == L"wav") return MEDIASUBTYPE_WAVE;
    return MEDIASUBTYPE_None;
}

// ---- the pin ----

CAsyncOutputPin::CAsyncOutputPin(CFileSourceAsync* filter, CCritSec* lock, HRESULT* phr)
    : CBasePin(NAME("Async output pin"), filter, lock, phr, L"Output", PINDIR_OUTPUT),
      source_(filter) {}

STDMETHODIMP CAsyncOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IAsyncReader))
        return GetInterface(static_cast<IAsyncReader*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CAsyncOutputPin::CheckMediaType(const CMediaType* type) {
    return IsEqualGUID(*type->Type(), MEDIATYPE_Stream) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CAsyncOutputPin::GetMediaType(int position, CMediaType* type) {
    if (position < 0) return E_INVALIDARG;
    // The pin offers exactly one type, the one chosen in Load.
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *type = source_->streamType();
    return S_OK;
}

HRESULT CAsyncOutputPin::CheckConnect(IPin* pin) {
    // Only a pin that pulls (does not expect samples pushed into IMemInputPin)
    // can use a byte stream.
    IMemInputPin* push = nullptr;
    if (SUCCEEDED(pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&push)))) {
        push->Release();
        return VFW_E_NO_TRANSPORT;
    }
    return CBasePin::CheckConnect(pin);
}

STDMETHODIMP CAsyncOutputPin::RequestAllocator(IMemAllocator* preferred,
                                               ALLOCATOR_PROPERTIES* props,
                                               IMemAllocator** actual) {
    if (!props || !actual) return E_POINTER;
    *actual = nullptr;
    IMemAllocator* allocator = preferred;
    if (allocator) {
        allocator->AddRef();
    } else {
        HRESULT hr = S_OK;
        auto* created = new CMemAllocator(NAME("Async reader allocator"), nullptr, &hr);
        // The new allocator starts with a zero reference count. This AddRef gives the caller its
        // reference and lets Release free the object on failure.
        created->NonDelegatingAddRef();
        allocator = created;
        if (FAILED(hr)) {
            allocator->Release();
            return hr;
        }
    }
    ALLOCATOR_PROPERTIES wanted = *props, got{};
    wanted.cbAlign = std::max<LONG>(wanted.cbAlign, 1);
    const HRESULT hr = allocator->SetProperties(&wanted, &got);
    if (FAILED(hr)) {
        allocator->Release();
        return hr;
    }
    *actual = allocator;
    return S_OK;
}

HRESULT CAsyncOutputPin::readInto(IMediaSample* sample) {
    REFERENCE_TIME start = 0, stop = 0;
    BYTE* buffer = nullptr;
    if (FAILED(sample->GetTime(&start, &stop)) || FAILED(sample->GetPointer(&buffer)))
        return E_INVALIDARG;
    // Byte positions travel as times in units of UNITS per byte.
    const LONGLONG position = start / UNITS;
    // With UNITS at 10,000,000, a sample timed from 0 to 40,960,000,000 asks for 4096 bytes at
    // offset 0.
    const LONGLONG length = (stop - start) / UNITS;
    // A request larger than the sample's buffer is refused before anything is read.
    if (position < 0 || length < 0 || length > sample->GetSize()) return E_INVALIDARG;
    media::ByteSource* file = source_->file();
    const int got = file->readAt(position, buffer, static_cast<int>(length));
    if (got < 0) return E_FAIL;
    sample->SetActualDataLength(got);
    // A short read near the end of the file shrinks the sample's stop time to the bytes actually
    // read and returns S_FALSE. For example, reading 100 bytes of a 4096-byte request at 0 sets
    // the end to 100 * UNITS.
    if (got < length) {
        REFERENCE_TIME end = (position + got) * UNITS;
        sample->SetTime(&start, &end);
        return S_FALSE;
    }
    return S_OK;
}

STDMETHODIMP CAsyncOutputPin::Request(IMediaSample* sample, DWORD_PTR user) {
    if (!sample) return E_POINTER;
    std::lock_guard<std::mutex> hold(queueLock_);
    if (flushing_) return VFW_E_WRONG_STATE;
    const HRESULT status = readInto(sample);
    // Only an unusable sample is refused outright. Any other read result, failure included, is
    // queued and reported by WaitForNext along with the sample.
    if (FAILED(status) && status == E_INVALIDARG) return status;
    done_.push_back({sample, user, status});
    queueChanged_.notify_all();
    return S_OK;
}

STDMETHODIMP CAsyncOutputPin::WaitForNext(DWORD timeout, IMediaSample** sample, DWORD_PTR* user) {
    if (!sample || !user) return E_POINTER;
    *sample = nullptr;
    *user = 0;
    std::unique_lock<std::mutex> hold(queueLock_);
    auto ready = [this] { return !done_.empty() || flushing_; };
    // INFINITE waits without a deadline. Any other value is in milliseconds, and if it expires
    // with nothing queued the result is VFW_E_TIMEOUT.
    if (timeout == INFINITE)
        queueChanged_.wait(hold, ready);
    else if (!queueChanged_.wait_for(hold, std::chrono::milliseconds(timeout), ready))
        return VFW_E_TIMEOUT;
    // Woken by a flush with nothing queued, so there is no sample to return.
    if (done_.empty()) return VFW_E_WRONG_STATE;
    // While flushing, completed requests are handed back marked as cancelled.
    Done next = done_.front();
    done_.pop_front();
    *sample = next.sample;
    *user = next.user;
    return flushing_ ? VFW_E_WRONG_STATE : next.status;
}

STDMETHODIMP CAsyncOutputPin::SyncReadAligned(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    return readInto(sample);
}

STDMETHODIMP CAsyncOutputPin::SyncRead(LONGLONG position, LONG length, BYTE* buffer) {
    if (!buffer) return E_POINTER;
    if (position < 0 || length < 0) return E_INVALIDARG;
    const int got = source_->file()->readAt(position, buffer, length);
    if (got < 0) return E_FAIL;
    // A short read returns S_FALSE, with the bytes that were read still in the buffer.
    return got == length ? S_OK : S_FALSE;
}

STDMETHODIMP CAsyncOutputPin::Length(LONGLONG* total, LONGLONG* available) {
    if (!total || !available) return E_POINTER;
    *total = *available = source_->file()->length();
    return S_OK;
}

STDMETHODIMP CAsyncOutputPin::BeginFlush() {
    std::lock_guard<std::mutex> hold(queueLock_);
    flushing_ = true;
    queueChanged_.notify_all();
    return S_OK;
}

STDMETHODIMP CAsyncOutputPin::EndFlush() {
    std::lock_guard<std::mutex> hold(queueLock_);
    // Completed requests still queued when the flush ends stay queued, and WaitForNext returns
    // them with their own status afterwards.
    flushing_ = false;
    return S_OK;
}

// ---- the filter ----

CUnknown* WINAPI CFileSourceAsync::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    return new CFileSourceAsync(outer, phr);
}

CFileSourceAsync::CFileSourceAsync(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter(NAME("File Source (Async.)"), outer, &lock_, CLSID_AsyncReader, phr) {}

CFileSourceAsync::~CFileSourceAsync() {
    // The filter owns the pin it created in Load; the pin stays null until a file is loaded.
    delete pin_;
}

STDMETHODIMP CFileSourceAsync::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IFileSourceFilter))
        return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

int CFileSourceAsync::GetPinCount() {
    CAutoLock hold(&lock_);
    // No pin exists until Load has succeeded, so a fresh filter reports zero pins.
    return pin_ ? 1 : 0;
}

CBasePin* CFileSourceAsync::GetPin(int n) {
    CAutoLock hold(&lock_);
    return n == 0 ? pin_ : nullptr;
}

STDMETHODIMP CFileSourceAsync::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) {
    if (!fileName) return E_POINTER;
    CAutoLock hold(&lock_);
    if (file_) return E_UNEXPECTED; // one file per instance, as the pin is already offered
    if (HRESULT hr = openSourceFile(fileName, &file_); FAILED(hr)) return hr;
    fileName_ = fileName;
    if (type) {
        type_ = *type;
    } else {
        type_ = CMediaType(&MEDIATYPE_Stream);
        // Without a type from the caller, the stream type's subtype comes from the file extension.
        const GUID subtype = streamSubtypeForPath(fileName_);
        type_.SetSubtype(&subtype);
    }
    HRESULT hr = S_OK;
    pin_ = new CAsyncOutputPin(this, &lock_, &hr);
    // Bumping the pin version tells the graph that the set of pins has changed.
    IncrementPinVersion();
    return hr;
}

STDMETHODIMP CFileSourceAsync::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) {
    if (!fileName) return E_POINTER;
    CAutoLock hold(&lock_);
    *fileName = nullptr;
    if (!file_) return E_FAIL;
    // The caller owns the returned name and, when a type was asked for, a copy of the stored type.
    if (HRESULT hr = copyFileName(fileName_, fileName); FAILED(hr)) return hr;
    if (type) return CopyMediaType(type, &type_);
    return S_OK;
}

} // namespace kv::filters
