/*
 * Implements a video capture filter with one output pin, set up from a device entry's property bag
 * and fed by a FrameProducer. Load picks a V4L2 device or a virtual source, creates the pin with
 * RGB types at the producer's size and keeps the producer; before Load there is no pin. Run stores
 * the graph start time under timeLock_, and streamLoop copies each produced picture into a pin
 * buffer stamped with the clock time since that start. The pin answers the pin-category property
 * with PIN_CATEGORY_CAPTURE, and probeV4l2Devices turns the V4L2 device list into catalog entries
 * that open this filter.
 */
#include "capture_filter.h"

#include "engine/v4l2_capture.h"
#include "file_source.h"
#include "filter_ids.h"
#include "media_types.h"
#include "win32/text_std.h"

#include <map>

namespace kv::filters {

#ifndef KSPROPERTY_SUPPORT_GET
#define KSPROPERTY_SUPPORT_GET 1
#endif
#ifndef E_PROP_ID_UNSUPPORTED
#define E_PROP_ID_UNSUPPORTED HRESULT_FROM_WIN32(1168L)  // ERROR_NOT_FOUND
#define E_PROP_SET_UNSUPPORTED HRESULT_FROM_WIN32(1169L) // ERROR_NO_MATCH
#endif

namespace {

// Small enough that Stop is answered promptly, large enough not to spin.
constexpr int kWaitSliceMs = 50;
// Buffer count handed to the pin base class along with the media types.
constexpr LONG kCaptureBuffers = 3;

// True only when the property exists and holds a non-null BSTR; any other variant type counts as
// absent. VariantClear runs on every path and releases whatever Read stored.
bool readString(IPropertyBag* bag, LPCOLESTR name, std::string* value) {
    VARIANT var;
    VariantInit(&var);
    const bool found =
        SUCCEEDED(bag->Read(name, &var, nullptr)) && var.vt == VT_BSTR && var.bstrVal;
    if (found) *value = kv::toNarrow(var.bstrVal);
    VariantClear(&var);
    return found;
}

} // namespace

// ---- pin ----

CCapturePin::CCapturePin(CPushFilter* filter, CCritSec* lock, HRESULT* phr,
                         std::vector<CMediaType> types)
    : CPushOutputPin(filter, lock, phr, L"Capture", std::move(types), kCaptureBuffers, 0) {}

STDMETHODIMP CCapturePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IKsPropertySet))
        return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    return CPushOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

// Only the pin category is answered. A caller may pass null data to ask for the size alone:
// returned gets sizeof(GUID), 16 bytes, with S_OK. If data is given with fewer than 16 bytes, the
// call fails before writing.
STDMETHODIMP CCapturePin::Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD dataBytes,
                              DWORD* returned) {
    if (!IsEqualGUID(set, AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (!data && !returned) return E_POINTER;
    if (returned) *returned = sizeof(GUID);
    if (!data) return S_OK;
    if (dataBytes < sizeof(GUID)) return E_UNEXPECTED;
    *static_cast<GUID*>(data) = PIN_CATEGORY_CAPTURE;
    return S_OK;
}

// Reports the category as get-only, in line with Set returning E_NOTIMPL.
STDMETHODIMP CCapturePin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
    if (!IsEqualGUID(set, AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (support) *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

// ---- filter ----

CUnknown* WINAPI CVideoCapture::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    return new CVideoCapture(outer, phr);
}

CVideoCapture::CVideoCapture(LPUNKNOWN outer, HRESULT* phr)
    : CPushFilter(NAME("Video capture"), outer, &lock_, CLSID_KvVideoCapture, phr) {}

// joinStreaming comes first, before producer_ is destroyed, since streamLoop uses producer_.
CVideoCapture::~CVideoCapture() {
    joinStreaming();
}

STDMETHODIMP CVideoCapture::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IPersistPropertyBag))
        return GetInterface(static_cast<IPersistPropertyBag*>(this), ppv);
    return CPushFilter::NonDelegatingQueryInterface(riid, ppv);
}

int CVideoCapture::GetPinCount() {
    CAutoLock hold(&lock_);
    return static_cast<int>(outputs_.size());
}

// Index 0 is the only pin, and only after Load has created it; any other index, or any index
// before Load, gives null.
CBasePin* CVideoCapture::GetPin(int n) {
    CAutoLock hold(&lock_);
    return n == 0 && !outputs_.empty() ? outputs_[0] : nullptr;
}

// A filter loads once: a second Load after a producer exists fails with E_UNEXPECTED. DevicePath
// wins over Source when both are present. On failure the reason goes to the debugger output and no
// pin is created.
STDMETHODIMP CVideoCapture::Load(IPropertyBag* bag, IErrorLog*) {
    if (!bag) return E_POINTER;
    CAutoLock hold(&lock_);
    if (producer_) return E_UNEXPECTED;
    std::string path, source, error;
    std::unique_ptr<media::FrameProducer> producer;
    if (readString(bag, L"DevicePath", &path))
        producer = media::makeV4l2Producer(path, &error);
    else if (readString(bag, L"Source", &source))
        producer = media::makeVirtualProducer(source, &error);
    else
        error = "the device entry names neither a device path nor a source";
    if (!producer) {
        OutputDebugStringA((std::string(kDebugPrefix) + error + "\n").c_str());
        return E_FAIL;
    }
    HRESULT hr = S_OK;
    const int width = producer->width(), height = producer->height();
    const REFERENCE_TIME frameTime = producer->frameTime();
    // The pin offers 3-byte-per-pixel RGB first, then 4-byte, both at the producer's size and
    // frame time; hr carries any error from the pin's constructor back to the caller.
    outputs_.push_back(new CCapturePin(
        this, &lock_, &hr,
        {rgbVideoType(width, height, 3, frameTime), rgbVideoType(width, height, 4, frameTime)}));
    producer_ = std::move(producer);
    IncrementPinVersion();
    return hr;
}

// runStart_ is written before the base Run starts streaming, so the first streamTimeNow already
// subtracts the new start.
STDMETHODIMP CVideoCapture::Run(REFERENCE_TIME start) {
    {
        std::lock_guard<std::mutex> hold(timeLock_);
        runStart_ = start;
    }
    return CPushFilter::Run(start);
}

// Clock time minus the run start, or -1 when there is no clock or GetTime fails. Example: a clock
// at 5,000,000 and a run start of 2,000,000 give 3,000,000, that is 0.3 s of stream time.
REFERENCE_TIME CVideoCapture::streamTimeNow() {
    REFERENCE_TIME now = 0;
    if (!m_pClock || FAILED(m_pClock->GetTime(&now))) return -1;
    std::lock_guard<std::mutex> hold(timeLock_);
    return now - runStart_;
}

void CVideoCapture::streamLoop() {
    CPushOutputPin* pin = outputs_.empty() ? nullptr : outputs_[0];
    if (!producer_ || !pin || !pin->IsConnected()) return;
    std::string error;
    if (!producer_->start(&error)) {
        OutputDebugStringA((std::string(kDebugPrefix) + error + "\n").c_str());
        NotifyEvent(EC_DEVICE_LOST, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)), 0);
        return;
    }
    media::FrameLayout layout;
    // The buffer layout follows the media type the pin was connected with, 3 or 4 bytes per pixel.
    rgbLayoutOf(pin->CurrentMediaType(), &layout);
    const REFERENCE_TIME frameTime = producer_->frameTime();
    int64_t frames = 0;
    bool failed = false;
    while (!failed && waitUntilRunning()) {
        bool produced = false;
        REFERENCE_TIME start = 0, stop = 0;
        const HRESULT hr = pin->deliver(
            [&](BYTE* buffer, LONG capacity) -> LONG {
                // A negative return means nothing was written into the buffer. That happens when
                // the buffer is too small for one picture, when no picture came within
                // kWaitSliceMs, or when the producer failed, which also ends the loop.
                if (capacity < layout.imageSize()) return -1;
                switch (producer_->next(layout, buffer, kWaitSliceMs)) {
                case media::FrameProducer::Result::Frame:
                    break;
                case media::FrameProducer::Result::NotYet:
                    return -1;
                case media::FrameProducer::Result::Failed:
                    failed = true;
                    return -1;
                }
                // Stream time when the picture arrived; frame count without a clock.
                const REFERENCE_TIME now = streamTimeNow();
                // Without a clock the time comes from the count of delivered pictures: with frames
                // at 10 and a frame time of 333,333, the picture starts at 3,333,330.
                start = now >= 0 ? now : frames * frameTime;
                stop = start + frameTime;
                produced = true;
                return static_cast<LONG>(layout.imageSize());
            },
            start, stop, true);
        if (produced) ++frames;
        if (hr != S_OK) break;
    }
    producer_->stop();
    // The device-lost event and end of stream are sent only after a producer failure, not when the
    // loop ended because the filter is stopping.
    if (failed && !stopping()) {
        NotifyEvent(EC_DEVICE_LOST, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)), 0);
        deliverEndOfStream();
    }
}

std::vector<media::CaptureDevice> probeV4l2Devices() {
    std::vector<media::CaptureDevice> devices;
    std::map<std::string, int> seen;
    for (const media::V4l2DeviceInfo& info : media::listV4l2CaptureDevices()) {
        // Falls back to the device path when the card name is empty. Repeated names get a running
        // suffix: the first stays "Cam", the next ones become "Cam #2" and "Cam #3".
        std::string name = info.card.empty() ? info.path : info.card;
        // Two identical cameras need names that tell them apart.
        if (const int count = ++seen[name]; count > 1) name += " #" + std::to_string(count);
        devices.push_back(
            {kv::toWide(name), CLSID_KvVideoCapture, {{L"DevicePath", kv::toWide(info.path)}}});
    }
    return devices;
}

} // namespace kv::filters
