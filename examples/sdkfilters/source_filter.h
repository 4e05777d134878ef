// What the example filters share: a source filter with one output stream,
// and the sizing of an output pin's allocator.
#pragma once
#include <streams.h>

#include <new>

// A source filter whose one output pin is a Stream, which names the filter
// (Stream::FilterName) and its class (Stream::FilterClass).
template <class Stream> class CSingleStreamSource : public CSource {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* p = new (std::nothrow) CSingleStreamSource(pUnk, phr);
        if (!p && phr) *phr = E_OUTOFMEMORY;
        return p;
    }

private:
    CSingleStreamSource(LPUNKNOWN pUnk, HRESULT* phr)
        : CSource(Stream::FilterName, pUnk, Stream::FilterClass(), phr) {
        // The stream adds itself to the filter, which owns it from here.
        if (!new (std::nothrow) Stream(this, phr) && phr) *phr = E_OUTOFMEMORY;
    }
};

// At least `count` buffers of `bytes` each, refused when the allocator
// offers smaller ones.
inline HRESULT SetBuffers(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest, LONG count,
                          LONG bytes) {
    pRequest->cBuffers = max(pRequest->cBuffers, count);
    pRequest->cbBuffer = max(pRequest->cbBuffer, bytes);
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < bytes ? E_FAIL : S_OK;
}
