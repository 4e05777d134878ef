// The video capture filter behind every entry of the video-input category:
// a V4L2 device ("DevicePath" in its property bag) or a virtual camera
// ("Source": "pattern" or "file:<path>"). One output pin, "Capture", in the
// capture pin category (IKsPropertySet), offering RGB24 (RGB32 too) at the
// source's size. Pictures flow only while the graph runs, time-stamped with
// the stream time at which they were taken. A source that fails while
// streaming (a device unplugged) ends the stream with EC_DEVICE_LOST.
#pragma once
#include "engine/frame_producer.h"
#include "push_filter.h"

#include <media/device_catalog.h>

#include <memory>

namespace kv::filters {

class CCapturePin final : public CPushOutputPin, public IKsPropertySet {
public:
    CCapturePin(CPushFilter* filter, CCritSec* lock, HRESULT* phr, std::vector<CMediaType> types);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceBytes, LPVOID data,
                     DWORD dataBytes, DWORD* returned) override;
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;
};

class CVideoCapture final : public CPushFilter, public IPersistPropertyBag {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CVideoCapture() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;

    // IPersistPropertyBag: the device entry tells the filter what to open.
    STDMETHODIMP GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }
    STDMETHODIMP InitNew() override { return S_OK; }
    STDMETHODIMP Load(IPropertyBag* bag, IErrorLog* log) override;
    STDMETHODIMP Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

private:
    CVideoCapture(LPUNKNOWN outer, HRESULT* phr);
    void streamLoop() override;
    REFERENCE_TIME streamTimeNow();

    CCritSec lock_;
    std::unique_ptr<media::FrameProducer> producer_;
    std::mutex timeLock_;
    REFERENCE_TIME runStart_ = 0;
};

// The V4L2 devices that can capture, as video-input category entries.
std::vector<media::CaptureDevice> probeV4l2Devices();

} // namespace kv::filters
