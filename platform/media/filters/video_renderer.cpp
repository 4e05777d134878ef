/*
 * Implements a paced video renderer on CRendererFilter. It accepts the RGB formats rgbLayoutOf can
 * describe, hands each sample's pixels to an optional presenter, and keeps a copy of the last
 * picture for GetCurrentImage. IVideoWindow properties are stored in members and passed on to the
 * presenter, and position reads refresh those members from the presenter first; IBasicVideo
 * answers come from the connected format. For IQualProp, render records each handover and its due
 * time in quality_, and the presenter reports back through frameDrawn and frameSkipped, timed with
 * the graph clock that holdClock keeps.
 */
#include "video_renderer.h"

#include "media_types.h"

#include <chrono>
#include <cstring>

namespace kv::filters {

namespace {
// The style a new top-level video window has: overlapped with a caption,
// clipping its children.
constexpr LONG kDefaultStyle =
    0x06CF0000; // WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
} // namespace

CUnknown* WINAPI CVideoRenderer::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    return new CVideoRenderer(outer, phr);
}

CVideoRenderer::CVideoRenderer(LPUNKNOWN outer, HRESULT* phr)
    : CRendererFilter(NAME("Video renderer"), outer, CLSID_VideoRenderer, true, phr),
      presenter_(createVideoPresenter()), style_(kDefaultStyle) {
    // When no presenter is created, the renderer runs headless and render reports each frame as
    // drawn itself.
    if (presenter_) {
        presenter_->setCaption(caption_.c_str());
        // Registers this object so the presenter's drawn and skipped reports reach quality_.
        presenter_->setDrawObserver(this);
    }
}

CVideoRenderer::~CVideoRenderer() {
    if (presenter_) presenter_->setDrawObserver(nullptr);
    // Drops the clock reference holdClock kept.
    if (runClock_) runClock_->Release();
}

STDMETHODIMP CVideoRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IVideoWindow))
        return GetInterface(static_cast<IVideoWindow*>(this), ppv);
    if (IsEqualIID(riid, IID_IBasicVideo))
        return GetInterface(static_cast<IBasicVideo*>(this), ppv);
    if (IsEqualIID(riid, IID_IQualProp)) return GetInterface(static_cast<IQualProp*>(this), ppv);
    return CRendererFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CVideoRenderer::checkType(const CMediaType& type) {
    media::FrameLayout layout;
    // The layout computed here is discarded; connected computes it again.
    return rgbLayoutOf(type, &layout) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

void CVideoRenderer::connected(const CMediaType& type) {
    CAutoLock hold(&lock_);
    // Runs under lock_, the lock the IBasicVideo getters take when they read layout_, frameTime_
    // and bitRate_.
    rgbLayoutOf(type, &layout_);
    // The format block is read as a VIDEOINFOHEADER to get the frame time and bit rate.
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.Format());
    frameTime_ = info->AvgTimePerFrame;
    bitRate_ = static_cast<LONG>(info->dwBitRate);
    // A new connection sizes the window to the video, as a fresh window would.
    width_ = layout_.width;
    height_ = layout_.height;
    if (presenter_) {
        presenter_->setNativeSize(layout_.width, layout_.height);
        // The position is read back from the presenter, so later getters report what it actually
        // applied.
        presenter_->getPosition(&left_, &top_, &width_, &height_);
    }
    // The last picture belongs to the old connection's size.
    std::lock_guard<std::mutex> image(imageLock_);
    // Until a frame of the new size arrives, GetCurrentImage returns E_UNEXPECTED.
    lastImage_.clear();
}

void CVideoRenderer::render(IMediaSample* sample) {
    BYTE* bits = nullptr;
    // A sample that cannot be read or is shorter than one image is skipped: not counted, not
    // presented, not kept.
    if (FAILED(sample->GetPointer(&bits)) || sample->GetActualDataLength() < layout_.imageSize())
        return;
    // The sequence number links this handover to the later drawn or skipped report.
    const std::uint64_t sequence = ++sequence_;
    REFERENCE_TIME start = 0, stop = 0, due = -1;
    if (SUCCEEDED(sample->GetTime(&start, &stop))) {
        std::lock_guard<std::mutex> hold(clockLock_);
        // Due is the clock time the frame should appear: run start 50,000,000 plus sample start
        // 2,000,000 gives 52,000,000; it stays -1 while paused or without a time stamp.
        if (running_) due = runStart_ + start;
    }
    quality_.handedOver(sequence, due);
    if (presenter_) {
        const VideoFrameView view{bits,
                                  layout_.width,
                                  layout_.height,
                                  layout_.stride(),
                                  layout_.bottomUp,
                                  layout_.bytesPerPixel,
                                  sequence};
        presenter_->presentFrame(view);
    } else {
        // Headless, each frame counts as drawn at the current clock time.
        frameDrawn(sequence, 0); // headless: handing over is all there is
    }
    std::lock_guard<std::mutex> hold(imageLock_);
    // The layout is stored with the copy, so GetCurrentImage describes these bytes even if a
    // reconnect changes layout_.
    imageLayout_ = layout_;
    lastImage_.assign(bits, bits + layout_.imageSize());
}

// ---- streaming state and IQualProp ----

STDMETHODIMP CVideoRenderer::Stop() {
    const HRESULT hr = CRendererFilter::Stop();
    holdClock(false, 0);
    return hr;
}

// The figures count from the start of streaming: leaving the stopped state.
STDMETHODIMP CVideoRenderer::Pause() {
    // m_State is read before the base Pause changes it, so the figures reset only when leaving
    // stopped, and pausing from running keeps them.
    if (m_State == State_Stopped) quality_.reset();
    const HRESULT hr = CRendererFilter::Pause();
    // While paused the clock is kept but running_ is false, so frames get no due time.
    if (SUCCEEDED(hr)) holdClock(false, 0);
    return hr;
}

STDMETHODIMP CVideoRenderer::Run(REFERENCE_TIME start) {
    if (m_State == State_Stopped) quality_.reset();
    const HRESULT hr = CRendererFilter::Run(start);
    if (SUCCEEDED(hr)) holdClock(true, start);
    return hr;
}

// Draw times are read from the graph's clock from the first paused frame
// on, so that all of a run's times share one time base; frames have a due
// time only while running.
void CVideoRenderer::holdClock(bool running, REFERENCE_TIME start) {
    CAutoLock filter(&lock_);
    std::lock_guard<std::mutex> hold(clockLock_);
    // Stopped, or a graph without a clock, leaves no clock held and running_ false.
    IReferenceClock* clock = m_State == State_Stopped ? nullptr : m_pClock;
    if (clock) clock->AddRef();
    if (runClock_) runClock_->Release();
    runClock_ = clock;
    running_ = running && clock;
    runStart_ = start;
}

REFERENCE_TIME CVideoRenderer::clockNow() {
    {
        std::lock_guard<std::mutex> hold(clockLock_);
        REFERENCE_TIME now = 0;
        // Without a held clock, or if GetTime fails, the steady clock is used in 100 ns units;
        // those times do not share the graph clock's time base.
        if (runClock_ && SUCCEEDED(runClock_->GetTime(&now))) return now;
    }
    using Units = std::chrono::duration<REFERENCE_TIME, std::ratio<1, 10000000>>;
    return std::chrono::duration_cast<Units>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CVideoRenderer::frameDrawn(std::uint64_t sequence, double) {
    quality_.drawn(sequence, clockNow());
}

void CVideoRenderer::frameSkipped(std::uint64_t) {
    quality_.skipped();
}

// Shared by the IQualProp getters: a null pointer gives E_POINTER.
HRESULT CVideoRenderer::getQuality(int* out, int value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

STDMETHODIMP CVideoRenderer::get_FramesDroppedInRenderer(int* frames) {
    return getQuality(frames, quality_.framesSkipped());
}
STDMETHODIMP CVideoRenderer::get_FramesDrawn(int* frames) {
    return getQuality(frames, quality_.framesDrawn());
}
STDMETHODIMP CVideoRenderer::get_AvgFrameRate(int* rate) {
    return getQuality(rate, quality_.averageFrameRate());
}
STDMETHODIMP CVideoRenderer::get_Jitter(int* jitter) {
    return getQuality(jitter, quality_.jitter());
}
STDMETHODIMP CVideoRenderer::get_AvgSyncOffset(int* offset) {
    return getQuality(offset, quality_.averageSyncOffset());
}
STDMETHODIMP CVideoRenderer::get_DevSyncOffset(int* deviation) {
    return getQuality(deviation, quality_.syncOffsetDeviation());
}

HRESULT CVideoRenderer::needConnection() const {
    return input_->IsConnected() ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT CVideoRenderer::getValue(LONG* out, LONG value) const {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

// ---- IVideoWindow: kept here, mirrored to the presenter when there is one ----

STDMETHODIMP CVideoRenderer::put_Caption(BSTR caption) {
    CAutoLock hold(&lock_);
    // A null BSTR is stored as an empty caption.
    caption_ = caption ? caption : L"";
    if (presenter_) presenter_->setCaption(caption_.c_str());
    return S_OK;
}

STDMETHODIMP CVideoRenderer::get_Caption(BSTR* caption) {
    if (!caption) return E_POINTER;
    CAutoLock hold(&lock_);
    *caption = SysAllocString(caption_.c_str());
    // SysAllocString returns null when allocation fails.
    return *caption ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CVideoRenderer::put_WindowStyle(LONG style) {
    CAutoLock hold(&lock_);
    style_ = style;
    if (presenter_) presenter_->setStyle(style);
    return S_OK;
}

STDMETHODIMP CVideoRenderer::get_WindowStyle(LONG* style) {
    return getValue(style, style_);
}

STDMETHODIMP CVideoRenderer::put_WindowStyleEx(LONG style) {
    // The extended style, window state, border colour and message drain are only stored and
    // returned; the presenter is not told.
    styleEx_ = style;
    return S_OK;
}

STDMETHODIMP CVideoRenderer::get_WindowStyleEx(LONG* style) {
    return getValue(style, styleEx_);
}

STDMETHODIMP CVideoRenderer::put_AutoShow(LONG autoShow) {
    // Any nonzero value is stored as -1, the OLE Automation true value.
    autoShow_ = autoShow ? -1 : 0;
    return S_OK;
}

STDMETHODIMP CVideoRenderer::get_AutoShow(LONG* autoShow) {
    return getValue(autoShow, autoShow_);
}

STDMETHODIMP CVideoRenderer::put_WindowState(LONG state) {
    windowState_ = state;
    return S_OK;
}

STDMETHODIMP CVideoRenderer::get_WindowState(LONG* state) {
    return getValue(state, windowState_);
}

STDMETHODIMP CVideoRenderer::get_BackgroundPalette(LONG* palette) {
    return getValue(palette, 0);
}

STDMETHODIMP CVideoRenderer::put_Visible(LONG visible) {
    CAutoLock hold(&lock_);
    visible_ = visible ? -1 : 0;
    if (presenter_) presenter_->setVisible(visible != 0);
    return S_OK;
}

STDMETHODIMP CVideoRenderer::get_Visible(LONG* visible) {
    CAutoLock hold(&lock_);
    // With a presenter, its visibility is read back and stored, so the getter reflects the
    // presenter rather than the last put.
    if (presenter_) visible_ = presenter_->isVisible() ? -1 : 0;
    return getValue(visible, visible_);
}

STDMETHODIMP CVideoRenderer::put_Left(LONG left) {
    // Each single-edge setter reuses the other three stored values: put_Left(100) with 0, 0, 640,
    // 480 stored calls SetWindowPosition(100, 0, 640, 480).
    return SetWindowPosition(left, top_, width_, height_);
}
STDMETHODIMP CVideoRenderer::put_Top(LONG top) {
    return SetWindowPosition(left_, top, width_, height_);
}
STDMETHODIMP CVideoRenderer::put_Width(LONG width) {
    return SetWindowPosition(left_, top_, width, height_);
}
STDMETHODIMP CVideoRenderer::put_Height(LONG height) {
    return SetWindowPosition(left_, top_, width_, height);
}

STDMETHODIMP CVideoRenderer::get_Left(LONG* left) {
    LONG top, width, height;
    // Single getters go through GetWindowPosition and discard the other three values into locals.
    return GetWindowPosition(left, &top, &width, &height);
}

STDMETHODIMP CVideoRenderer::get_Top(LONG* top) {
    LONG left, width, height;
    return GetWindowPosition(&left, top, &width, &height);
}

STDMETHODIMP CVideoRenderer::get_Width(LONG* width) {
    LONG left, top, height;
    return GetWindowPosition(&left, &top, width, &height);
}

STDMETHODIMP CVideoRenderer::get_Height(LONG* height) {
    LONG left, top, width;
    return GetWindowPosition(&left, &top, &width, height);
}

STDMETHODIMP CVideoRenderer::put_Owner(OAHWND owner) {
    CAutoLock hold(&lock_);
    owner_ = owner;
    // The OAHWND value is reinterpreted as an HWND for the presenter.
    if (presenter_) presenter_->setOwner(reinterpret_cast<HWND>(owner));
    return S_OK;
}

STDMETHODIMP CVideoRenderer::get_Owner(OAHWND* owner) {
    if (!owner) return E_POINTER;
    *owner = owner_;
    return S_OK;
}

STDMETHODIMP CVideoRenderer::put_MessageDrain(OAHWND drain) {
    drain_ = drain;
    return S_OK;
}

STDMETHODIMP CVideoRenderer::get_MessageDrain(OAHWND* drain) {
    if (!drain) return E_POINTER;
    *drain = drain_;
    return S_OK;
}

STDMETHODIMP CVideoRenderer::get_BorderColor(LONG* color) {
    return getValue(color, borderColor_);
}

STDMETHODIMP CVideoRenderer::put_BorderColor(LONG color) {
    borderColor_ = color;
    return S_OK;
}

STDMETHODIMP CVideoRenderer::get_FullScreenMode(LONG* mode) {
    return getValue(mode, 0);
}

STDMETHODIMP CVideoRenderer::SetWindowPosition(LONG left, LONG top, LONG width, LONG height) {
    // Negative sizes are refused; zero is allowed.
    if (width < 0 || height < 0) return E_INVALIDARG;
    CAutoLock hold(&lock_);
    left_ = left, top_ = top, width_ = width, height_ = height;
    if (presenter_) presenter_->setPosition(left, top, width, height);
    return S_OK;
}

STDMETHODIMP CVideoRenderer::GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) {
    if (!left || !top || !width || !height) return E_POINTER;
    CAutoLock hold(&lock_);
    if (presenter_) presenter_->getPosition(&left_, &top_, &width_, &height_);
    *left = left_, *top = top_, *width = width_, *height = height_;
    return S_OK;
}

STDMETHODIMP CVideoRenderer::GetMinIdealImageSize(LONG* width, LONG* height) {
    // Both the minimum and maximum ideal sizes are the native video size.
    return GetVideoSize(width, height);
}

STDMETHODIMP CVideoRenderer::GetMaxIdealImageSize(LONG* width, LONG* height) {
    return GetVideoSize(width, height);
}

STDMETHODIMP CVideoRenderer::GetRestorePosition(LONG* left, LONG* top, LONG* width, LONG* height) {
    return GetWindowPosition(left, top, width, height);
}

STDMETHODIMP CVideoRenderer::IsCursorHidden(LONG* hidden) {
    return getValue(hidden, 0);
}

// ---- IBasicVideo: all from the connected format ----

STDMETHODIMP CVideoRenderer::GetVideoSize(LONG* width, LONG* height) {
    if (!width || !height) return E_POINTER;
    CAutoLock hold(&lock_);
    const HRESULT hr = needConnection();
    if (FAILED(hr)) return hr;
    *width = layout_.width;
    *height = layout_.height;
    return S_OK;
}

STDMETHODIMP CVideoRenderer::get_AvgTimePerFrame(REFTIME* time) {
    if (!time) return E_POINTER;
    CAutoLock hold(&lock_);
    const HRESULT hr = needConnection();
    // frameTime_ is in 100 ns units: 333,667 divided by UNITS (10,000,000) gives about 0.0334
    // seconds.
    if (SUCCEEDED(hr)) *time = static_cast<double>(frameTime_) / UNITS;
    return hr;
}

STDMETHODIMP CVideoRenderer::get_BitRate(LONG* rate) {
    CAutoLock hold(&lock_);
    // The connection is checked before the pointer, so an unconnected renderer reports
    // VFW_E_NOT_CONNECTED even for a null pointer.
    return FAILED(needConnection()) ? VFW_E_NOT_CONNECTED : getValue(rate, bitRate_);
}

STDMETHODIMP CVideoRenderer::get_BitErrorRate(LONG* rate) {
    CAutoLock hold(&lock_);
    return FAILED(needConnection()) ? VFW_E_NOT_CONNECTED : getValue(rate, 0);
}

STDMETHODIMP CVideoRenderer::get_VideoWidth(LONG* width) {
    LONG height = 0;
    return GetVideoSize(width, &height);
}

STDMETHODIMP CVideoRenderer::get_VideoHeight(LONG* height) {
    LONG width = 0;
    return GetVideoSize(&width, height);
}

STDMETHODIMP CVideoRenderer::get_SourceLeft(LONG* value) {
    return getValue(value, 0);
}
STDMETHODIMP CVideoRenderer::get_SourceTop(LONG* value) {
    return getValue(value, 0);
}
STDMETHODIMP CVideoRenderer::get_SourceWidth(LONG* value) {
    return get_VideoWidth(value);
}
STDMETHODIMP CVideoRenderer::get_SourceHeight(LONG* value) {
    return get_VideoHeight(value);
}
STDMETHODIMP CVideoRenderer::get_DestinationLeft(LONG* value) {
    return getValue(value, 0);
}
STDMETHODIMP CVideoRenderer::get_DestinationTop(LONG* value) {
    return getValue(value, 0);
}
STDMETHODIMP CVideoRenderer::get_DestinationWidth(LONG* value) {
    return get_Width(value);
}
STDMETHODIMP CVideoRenderer::get_DestinationHeight(LONG* value) {
    return get_Height(value);
}

STDMETHODIMP CVideoRenderer::GetSourcePosition(LONG* left, LONG* top, LONG* width, LONG* height) {
    // The source rectangle always starts at the origin and spans the whole video.
    if (!left || !top) return E_POINTER;
    *left = *top = 0;
    return GetVideoSize(width, height);
}

STDMETHODIMP CVideoRenderer::GetDestinationPosition(LONG* left, LONG* top, LONG* width,
                                                    LONG* height) {
    if (!left || !top || !width || !height) return E_POINTER;
    LONG x, y;
    *left = *top = 0;
    // The window's left and top land in x and y and are discarded; the destination origin is
    // reported as 0, 0.
    return GetWindowPosition(&x, &y, width, height);
}

STDMETHODIMP CVideoRenderer::GetCurrentImage(LONG* bufferSize, LONG* image) {
    if (!bufferSize) return E_POINTER;
    std::lock_guard<std::mutex> hold(imageLock_);
    if (lastImage_.empty()) return E_UNEXPECTED;
    // A packed DIB: the bitmap header, then the rows.
    const LONG needed = static_cast<LONG>(sizeof(BITMAPINFOHEADER) + lastImage_.size());
    // A null image asks only for the size, so callers can allocate and call again.
    if (!image) {
        *bufferSize = needed;
        return S_OK;
    }
    if (*bufferSize < needed) return E_OUTOFMEMORY;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = imageLayout_.width;
    // A negative height marks a top-down bitmap.
    header.biHeight = imageLayout_.bottomUp ? imageLayout_.height : -imageLayout_.height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(imageLayout_.bytesPerPixel * 8);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(lastImage_.size());
    // The LONG buffer is filled as bytes; bufferSize is counted in bytes.
    auto* out = reinterpret_cast<BYTE*>(image);
    std::memcpy(out, &header, sizeof header);
    std::memcpy(out + sizeof header, lastImage_.data(), lastImage_.size());
    *bufferSize = needed;
    return S_OK;
}

} // namespace kv::filters
