/*
 * Implements a sink filter with ISampleGrabber. Its one input pin passes each accepted sample to
 * receive, which can copy the bytes into buffer_ and calls an application callback with either the
 * sample or its raw buffer. The wanted type, one-shot mode, buffering and callback live under
 * settingsLock_ and can change during streaming; receive copies what it needs under that lock and
 * calls out only after releasing it. receiveLock_ spans each whole delivery so Stop can wait for
 * it, and Stop re-arms one-shot mode for the next session. End of stream, or the single one-shot
 * sample, raises EC_COMPLETE.
 */
#include "sample_grabber.h"

#include <cstring>

namespace kv::filters {

namespace {

// GUID_NULL in the wanted type is a wildcard: wanted video with subtype GUID_NULL accepts any
// video subtype.
bool matches(const GUID& wanted, const GUID& offered) {
    return IsEqualGUID(wanted, GUID_NULL) || IsEqualGUID(wanted, offered);
}

} // namespace

class CSampleGrabber::InputPin final : public CBaseInputPin {
public:
    InputPin(CSampleGrabber* grabber, HRESULT* phr)
        : CBaseInputPin(NAME("Sample grabber input"), grabber, &grabber->lock_, phr, L"Input"),
          grabber_(grabber) {}

    HRESULT CheckMediaType(const CMediaType* type) override { return grabber_->accepts(*type); }

    STDMETHODIMP Receive(IMediaSample* sample) override {
        const HRESULT hr = CBaseInputPin::Receive(sample);
        // A failed base check, for example while flushing or stopped, is returned as is and
        // nothing is delivered.
        return hr == S_OK ? grabber_->receive(sample) : hr;
    }

    STDMETHODIMP EndOfStream() override {
        const HRESULT hr = CheckStreaming();
        if (hr != S_OK) return hr;
        grabber_->endOfStream();
        return S_OK;
    }

private:
    CSampleGrabber* grabber_;
};

CUnknown* WINAPI CSampleGrabber::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    return new CSampleGrabber(outer, phr);
}

CSampleGrabber::CSampleGrabber(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter(NAME("Sample grabber"), outer, &lock_, CLSID_SampleGrabber, phr),
      input_(new InputPin(this, phr)) {}

CSampleGrabber::~CSampleGrabber() {
    // Drops the reference SetCallback took.
    if (callback_) callback_->Release();
    delete input_;
}

STDMETHODIMP CSampleGrabber::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_ISampleGrabber) return GetInterface(static_cast<ISampleGrabber*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CSampleGrabber::GetPin(int n) {
    return n == 0 ? input_ : nullptr;
}

// Once stopped, a delivery in progress finishes and no other starts.
STDMETHODIMP CSampleGrabber::Stop() {
    const HRESULT hr = CBaseFilter::Stop();
    // Taking receiveLock_ after the base stop waits out a delivery in progress; any later receive
    // sees IsStopped and returns VFW_E_WRONG_STATE.
    CAutoLock delivering(&receiveLock_);
    std::lock_guard<std::mutex> hold(settingsLock_);
    oneShotTaken_ = false;
    return hr;
}

HRESULT CSampleGrabber::accepts(const CMediaType& type) {
    std::lock_guard<std::mutex> hold(settingsLock_);
    // All three GUIDs must match or be wildcards; the format block is not compared.
    if (!matches(wanted_.majortype, type.majortype) || !matches(wanted_.subtype, type.subtype) ||
        !matches(wanted_.formattype, type.formattype))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CSampleGrabber::receive(IMediaSample* sample) {
    CAutoLock delivering(&receiveLock_);
    if (IsStopped()) return VFW_E_WRONG_STATE;
    BYTE* bits = nullptr;
    const HRESULT hr = sample->GetPointer(&bits);
    if (FAILED(hr)) return hr;
    const LONG length = sample->GetActualDataLength();
    REFERENCE_TIME start = 0, stop = 0;
    // Start time goes from 100 ns units to seconds, e.g. 15,000,000 becomes 1.5; a sample without
    // a time stamp reports 0.
    const double seconds = SUCCEEDED(sample->GetTime(&start, &stop)) ? start / 1e7 : 0.0;

    ISampleGrabberCB* callback = nullptr;
    LONG whichMethod = 0;
    bool lastOne = false;
    {
        std::lock_guard<std::mutex> hold(settingsLock_);
        // Once the one-shot sample is taken, each later sample is refused with S_FALSE, which asks
        // upstream to stop sending.
        if (oneShotTaken_) return S_FALSE;
        // True only for the first sample in one-shot mode; the same assignment marks it taken.
        lastOne = oneShotTaken_ = oneShot_;
        // A negative length copies nothing, leaving buffer_ empty.
        if (bufferSamples_) buffer_.assign(bits, bits + (length > 0 ? length : 0));
        callback = callback_;
        whichMethod = whichMethod_;
        // The extra reference keeps the callback alive if SetCallback replaces it during the call.
        if (callback) callback->AddRef();
    }
    if (callback) {
        // whichMethod 0 means SampleCB and 1 means BufferCB; SetCallback accepts nothing else.
        if (whichMethod == 0)
            callback->SampleCB(seconds, sample);
        else
            callback->BufferCB(seconds, bits, length);
        callback->Release();
    }
    if (!lastOne) return S_OK;
    // The one-shot sample itself reports completion, and S_FALSE tells upstream to stop.
    notifyComplete();
    return S_FALSE;
}

void CSampleGrabber::endOfStream() {
    {
        std::lock_guard<std::mutex> hold(settingsLock_);
        // In one-shot mode receive has already sent EC_COMPLETE.
        if (oneShotTaken_) return; // already reported
    }
    notifyComplete();
}

void CSampleGrabber::notifyComplete() {
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

STDMETHODIMP CSampleGrabber::SetOneShot(BOOL oneShot) {
    std::lock_guard<std::mutex> hold(settingsLock_);
    oneShot_ = oneShot != FALSE;
    return S_OK;
}

STDMETHODIMP CSampleGrabber::SetMediaType(const AM_MEDIA_TYPE* type) {
    CheckPointer(type, E_POINTER);
    std::lock_guard<std::mutex> hold(settingsLock_);
    // Takes effect only at the next connection, since accepts is consulted during type checks.
    wanted_ = *type;
    return S_OK;
}

STDMETHODIMP CSampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* type) {
    CheckPointer(type, E_POINTER);
    CAutoLock hold(&lock_);
    // Reads the connection under lock_, which the pin also uses.
    if (!input_->IsConnected()) return VFW_E_NOT_CONNECTED;
    return CopyMediaType(type, &input_->CurrentMediaType());
}

STDMETHODIMP CSampleGrabber::SetBufferSamples(BOOL bufferThem) {
    std::lock_guard<std::mutex> hold(settingsLock_);
    bufferSamples_ = bufferThem != FALSE;
    // Turning buffering off also drops the saved copy.
    if (!bufferSamples_) buffer_.clear();
    return S_OK;
}

STDMETHODIMP CSampleGrabber::GetCurrentBuffer(LONG* size, LONG* buffer) {
    CheckPointer(size, E_POINTER);
    std::lock_guard<std::mutex> hold(settingsLock_);
    // E_INVALIDARG while buffering is off; VFW_E_WRONG_STATE before any sample has been copied.
    if (!bufferSamples_) return E_INVALIDARG;
    if (buffer_.empty()) return VFW_E_WRONG_STATE;
    const LONG have = static_cast<LONG>(buffer_.size());
    // A null buffer asks only for the size in bytes, so callers can size an allocation and call
    // again.
    if (!buffer) {
        *size = have;
        return S_OK;
    }
    // A size that is too small returns E_OUTOFMEMORY and copies nothing.
    if (*size < have) return E_OUTOFMEMORY;
    std::memcpy(buffer, buffer_.data(), buffer_.size());
    *size = have;
    return S_OK;
}

STDMETHODIMP CSampleGrabber::GetCurrentSample(IMediaSample** sample) {
    CheckPointer(sample, E_POINTER);
    *sample = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CSampleGrabber::SetCallback(ISampleGrabberCB* callback, LONG whichMethod) {
    if (whichMethod != 0 && whichMethod != 1) return E_INVALIDARG;
    ISampleGrabberCB* old = nullptr;
    {
        std::lock_guard<std::mutex> hold(settingsLock_);
        old = callback_;
        callback_ = callback;
        whichMethod_ = whichMethod;
        if (callback_) callback_->AddRef();
    }
    // Outside the lock: releasing may run the application's destructor.
    if (old) old->Release();
    return S_OK;
}

} // namespace kv::filters
