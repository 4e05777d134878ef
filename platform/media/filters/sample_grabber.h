// "Sample Grabber": a sink that gives the application each sample it
// receives (qedit.h). Samples are taken on the upstream thread as fast as
// they come (no pacing by the clock); end of stream becomes EC_COMPLETE.
// Stop waits for a callback in progress, so nothing is delivered after it.
#pragma once
#include <qedit.h>
#include <streams.h>

#include <mutex>
#include <vector>

namespace kv::filters {

class CSampleGrabber final : public CBaseFilter, public ISampleGrabber {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CSampleGrabber() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;

    // ISampleGrabber
    STDMETHODIMP SetOneShot(BOOL oneShot) override;
    STDMETHODIMP SetMediaType(const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP GetConnectedMediaType(AM_MEDIA_TYPE* type) override;
    STDMETHODIMP SetBufferSamples(BOOL bufferThem) override;
    STDMETHODIMP GetCurrentBuffer(LONG* size, LONG* buffer) override;
    STDMETHODIMP GetCurrentSample(IMediaSample** sample) override;
    STDMETHODIMP SetCallback(ISampleGrabberCB* callback, LONG whichMethod) override;

private:
    class InputPin;
    CSampleGrabber(LPUNKNOWN outer, HRESULT* phr);
    HRESULT accepts(const CMediaType& type);
    HRESULT receive(IMediaSample* sample);
    void endOfStream();
    void notifyComplete();

    // Lock order: lock_ (filter state), receiveLock_ (held while a sample is
    // delivered), settingsLock_ (the members below; never held in a call out).
    CCritSec lock_;
    CCritSec receiveLock_;
    std::mutex settingsLock_;
    InputPin* input_;
    CMediaType wanted_; // GUID_NULL members match anything
    bool oneShot_ = false;
    bool oneShotTaken_ = false;
    bool bufferSamples_ = false;
    std::vector<BYTE> buffer_;
    ISampleGrabberCB* callback_ = nullptr;
    LONG whichMethod_ = 0;
};

} // namespace kv::filters
