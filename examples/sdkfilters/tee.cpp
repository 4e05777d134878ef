// A tee: one input, as many outputs as get connected (there is always one
// spare), every output passing on every sample. Each output delivers
// through a COutputQueue on a thread of its own, so a branch that blocks (a
// renderer waiting for its time) does not hold up the others or the
// upstream filter. The branches share the samples read-only: they all come
// from the upstream allocator, which every downstream pin is told about.
#include <initguid.h>
#include <streams.h>

#include <string>
#include <vector>

#include "sdkfilters_ids.h"

namespace {

class CTee;

class CTeeInput : public CBaseInputPin {
public:
    CTeeInput(CTee* pTee, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

private:
    CTee* m_pTee;
};

class CTeeOutput : public CBaseOutputPin {
public:
    CTeeOutput(CTee* pTee, LPCWSTR pName, HRESULT* phr);
    ~CTeeOutput() { delete m_pQueue; }

    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) override;
    HRESULT DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES*) override { return S_OK; }
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // The allocator is upstream's to commit and decommit; an output only
    // runs its queue.
    HRESULT Active() override;
    HRESULT Inactive() override;

    // The queue exists while the filter is paused or running.
    COutputQueue* Queue() { return m_pQueue; }

private:
    CTee* m_pTee;
    COutputQueue* m_pQueue = NULL;
};

class CTee : public CBaseFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        CTee* p = new (std::nothrow) CTee(pUnk, phr);
        if (!p && phr) *phr = E_OUTOFMEMORY;
        return p;
    }
    ~CTee() {
        for (CTeeOutput* pin : m_outputs)
            delete pin;
        delete m_pInput;
    }

    int GetPinCount() override {
        CAutoLock lock(&m_Lock);
        return 1 + (int)m_outputs.size();
    }
    CBasePin* GetPin(int n) override {
        CAutoLock lock(&m_Lock);
        if (n == 0) return m_pInput;
        return n > 0 && n <= (int)m_outputs.size() ? m_outputs[n - 1] : NULL;
    }

    CTeeInput* Input() { return m_pInput; }
    CCritSec* StateLock() { return &m_Lock; }
    CCritSec* ReceiveLock() { return &m_ReceiveLock; }

    // The media type the branches carry: the input's once connected, or
    // that of a connected output while the input is not.
    const CMediaType* BranchType() {
        if (m_pInput->IsConnected()) return &m_pInput->CurrentMediaType();
        for (CTeeOutput* pin : m_outputs)
            if (pin->IsConnected()) return &pin->CurrentMediaType();
        return NULL;
    }

    // Called with the filter locked, as connections are made.
    void OutputConnected() {
        for (CTeeOutput* pin : m_outputs)
            if (!pin->IsConnected()) return;
        AddOutput();
    }

    template <class Action> void ForEachQueue(Action action) {
        for (CTeeOutput* pin : m_outputs)
            if (COutputQueue* queue = pin->Queue()) action(queue);
    }

private:
    CTee(LPUNKNOWN pUnk, HRESULT* phr)
        : CBaseFilter(NAME("Example tee"), pUnk, &m_Lock, CLSID_SdkExampleTee, phr),
          m_pInput(new CTeeInput(this, phr)) {
        AddOutput();
    }

    void AddOutput() {
        const std::wstring name = L"Output " + std::to_wstring(m_outputs.size() + 1);
        HRESULT hr = S_OK;
        auto* pin = new (std::nothrow) CTeeOutput(this, name.c_str(), &hr);
        if (!pin) return;
        m_outputs.push_back(pin);
        IncrementPinVersion();
    }

    CCritSec m_Lock;        // the filter's state and its list of pins
    CCritSec m_ReceiveLock; // the streaming thread against the queues going away
    CTeeInput* m_pInput;
    std::vector<CTeeOutput*> m_outputs;
};

CTeeInput::CTeeInput(CTee* pTee, HRESULT* phr)
    : CBaseInputPin(NAME("Example tee input"), pTee, pTee->StateLock(), phr, L"Input"),
      m_pTee(pTee) {}

HRESULT CTeeInput::CheckMediaType(const CMediaType* mt) {
    const CMediaType* branches = m_pTee->BranchType();
    return !branches || *branches == *mt ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Each queue takes over a reference of its own; a branch whose delivery
// failed drops its samples without stopping the others.
STDMETHODIMP CTeeInput::Receive(IMediaSample* pSample) {
    CAutoLock lock(m_pTee->ReceiveLock());
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK) return hr;
    m_pTee->ForEachQueue([pSample](COutputQueue* queue) {
        pSample->AddRef();
        queue->Receive(pSample);
    });
    return S_OK;
}

STDMETHODIMP CTeeInput::EndOfStream() {
    CAutoLock lock(m_pTee->ReceiveLock());
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    m_pTee->ForEachQueue([](COutputQueue* queue) { queue->EOS(); });
    return S_OK;
}

STDMETHODIMP CTeeInput::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    CAutoLock lock(m_pTee->ReceiveLock());
    CBasePin::NewSegment(tStart, tStop, dRate);
    m_pTee->ForEachQueue([&](COutputQueue* queue) { queue->NewSegment(tStart, tStop, dRate); });
    return S_OK;
}

// A flush may arrive while the streaming thread waits on a full queue, so
// it takes the filter's lock (which keeps the queues) and not the
// streaming one.
STDMETHODIMP CTeeInput::BeginFlush() {
    CAutoLock lock(m_pTee->StateLock());
    HRESULT hr = CBaseInputPin::BeginFlush();
    m_pTee->ForEachQueue([](COutputQueue* queue) { queue->BeginFlush(); });
    return hr;
}

STDMETHODIMP CTeeInput::EndFlush() {
    CAutoLock lock(m_pTee->StateLock());
    m_pTee->ForEachQueue([](COutputQueue* queue) { queue->EndFlush(); });
    return CBaseInputPin::EndFlush();
}

CTeeOutput::CTeeOutput(CTee* pTee, LPCWSTR pName, HRESULT* phr)
    : CBaseOutputPin(NAME("Example tee output"), pTee, pTee->StateLock(), phr, pName),
      m_pTee(pTee) {}

HRESULT CTeeOutput::CheckMediaType(const CMediaType* mt) {
    if (!m_pTee->Input()->IsConnected()) return VFW_E_NOT_CONNECTED;
    return *mt == m_pTee->Input()->CurrentMediaType() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTeeOutput::GetMediaType(int iPosition, CMediaType* pmt) {
    if (!m_pTee->Input()->IsConnected()) return VFW_E_NOT_CONNECTED;
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    *pmt = m_pTee->Input()->CurrentMediaType();
    return S_OK;
}

// Downstream gets upstream's allocator, read-only: the same sample goes to
// every branch. A pin that insists on its own allocator cannot share.
HRESULT CTeeOutput::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
    *ppAlloc = NULL;
    IMemAllocator* shared = NULL;
    HRESULT hr = m_pTee->Input()->GetAllocator(&shared);
    if (FAILED(hr)) return hr;
    hr = pPin->NotifyAllocator(shared, TRUE);
    if (FAILED(hr)) {
        shared->Release();
        return hr;
    }
    *ppAlloc = shared;
    return S_OK;
}

HRESULT CTeeOutput::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = CBaseOutputPin::CompleteConnect(pReceivePin);
    if (SUCCEEDED(hr)) m_pTee->OutputConnected();
    return hr;
}

// Always on a thread of its own, whatever the downstream pin says about
// blocking: one branch must never wait for another.
HRESULT CTeeOutput::Active() {
    HRESULT hr = S_OK;
    m_pQueue = new (std::nothrow) COutputQueue(GetConnected(), &hr, FALSE, TRUE);
    if (!m_pQueue) return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete m_pQueue;
        m_pQueue = NULL;
    }
    return hr;
}

HRESULT CTeeOutput::Inactive() {
    CAutoLock lock(m_pTee->ReceiveLock());
    delete m_pQueue;
    m_pQueue = NULL;
    return S_OK;
}

const AMOVIESETUP_MEDIATYPE sudAny = {&MEDIATYPE_NULL, &MEDIASUBTYPE_NULL};
const AMOVIESETUP_PIN sudPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudAny},
    {L"Output", FALSE, TRUE, FALSE, TRUE, &CLSID_NULL, NULL, 1, &sudAny},
};
const AMOVIESETUP_FILTER sudTee = {&CLSID_SdkExampleTee, L"SDK Example Tee", MERIT_DO_NOT_USE, 2,
                                   sudPins};

} // namespace

CFactoryTemplate g_Templates[] = {
    {L"SDK Example Tee", &CLSID_SdkExampleTee, CTee::CreateInstance, NULL, &sudTee},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
