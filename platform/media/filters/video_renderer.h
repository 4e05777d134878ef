// The video renderer: the default renderer of Render and of the capture
// graph builder. Takes RGB24 or RGB32 (either row order), paces frames by
// the graph clock, and shows them through the presenter the UI layer
// installed (kv::createVideoPresenter); without one it runs headless and
// keeps the window properties itself so callers see consistent answers.
// IQualProp reports what became of the frames: drawn by the presenter (or
// handed over, headless), or replaced in its mailbox before a paint.
#pragma once
#include "engine/frame_layout.h"
#include "renderer_base.h"
#include "video_renderer_quality.h"

#include <qualprop.h>

#include <media/video_presenter.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kv::filters {

// A private base keeps the presenter's report callbacks, frameDrawn and frameSkipped, out of the
// public COM surface. They reach the quality figures through quality_.
class CVideoRenderer final : public CRendererFilter,
                             public IVideoWindow,
                             public IBasicVideo,
                             public IQualProp,
                             private VideoDrawObserver {
public:
    // The constructor is private, so every instance comes from this factory.
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CVideoRenderer() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    KV_IDISPATCH_WITHOUT_TYPE_LIBRARY

    HRESULT checkType(const CMediaType& type) override;
    void connected(const CMediaType& type) override;
    // Each sample that reaches the renderer ends up in the presenter, or is handed over when
    // headless. It also becomes the picture that GetCurrentImage returns.
    void render(IMediaSample* sample) override;

    // Stop, Pause and Run move the streaming state that holdClock records under clockLock_.
    // holdClock takes the same running flag and start time that Run receives.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;

    // IQualProp
    STDMETHODIMP get_FramesDroppedInRenderer(int* frames) override;
    // The IQualProp getters report VideoRendererQuality's figures through getQuality. Counts are
    // whole frames. The frame rate is in hundredths of a frame per second. Jitter and sync offsets
    // are in milliseconds.
    STDMETHODIMP get_FramesDrawn(int* frames) override;
    STDMETHODIMP get_AvgFrameRate(int* rate) override;
    STDMETHODIMP get_Jitter(int* jitter) override;
    STDMETHODIMP get_AvgSyncOffset(int* offset) override;
    STDMETHODIMP get_DevSyncOffset(int* deviation) override;

    // IVideoWindow
    STDMETHODIMP put_Caption(BSTR caption) override;
    STDMETHODIMP get_Caption(BSTR* caption) override;
    STDMETHODIMP put_WindowStyle(LONG style) override;
    STDMETHODIMP get_WindowStyle(LONG* style) override;
    STDMETHODIMP put_WindowStyleEx(LONG style) override;
    STDMETHODIMP get_WindowStyleEx(LONG* style) override;
    STDMETHODIMP put_AutoShow(LONG autoShow) override;
    STDMETHODIMP get_AutoShow(LONG* autoShow) override;
    STDMETHODIMP put_WindowState(LONG state) override;
    STDMETHODIMP get_WindowState(LONG* state) override;
    // The palette setting is accepted and ignored, because only RGB24 and RGB32 are taken and
    // neither has a palette.
    STDMETHODIMP put_BackgroundPalette(LONG) override { return S_OK; }
    STDMETHODIMP get_BackgroundPalette(LONG* palette) override;
    STDMETHODIMP put_Visible(LONG visible) override;
    STDMETHODIMP get_Visible(LONG* visible) override;
    STDMETHODIMP put_Left(LONG left) override;
    STDMETHODIMP get_Left(LONG* left) override;
    STDMETHODIMP put_Width(LONG width) override;
    STDMETHODIMP get_Width(LONG* width) override;
    STDMETHODIMP put_Top(LONG top) override;
    STDMETHODIMP get_Top(LONG* top) override;
    STDMETHODIMP put_Height(LONG height) override;
    STDMETHODIMP get_Height(LONG* height) override;
    STDMETHODIMP put_Owner(OAHWND owner) override;
    STDMETHODIMP get_Owner(OAHWND* owner) override;
    STDMETHODIMP put_MessageDrain(OAHWND drain) override;
    STDMETHODIMP get_MessageDrain(OAHWND* drain) override;
    STDMETHODIMP get_BorderColor(LONG* color) override;
    STDMETHODIMP put_BorderColor(LONG color) override;
    STDMETHODIMP get_FullScreenMode(LONG* mode) override;
    // Full-screen mode can be read but never entered.
    STDMETHODIMP put_FullScreenMode(LONG) override { return E_NOTIMPL; }
    // These window requests succeed without doing anything.
    STDMETHODIMP SetWindowForeground(LONG) override { return S_OK; }
    STDMETHODIMP NotifyOwnerMessage(OAHWND, LONG, LONG_PTR, LONG_PTR) override { return S_OK; }
    STDMETHODIMP SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override;
    STDMETHODIMP GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) override;
    STDMETHODIMP GetMinIdealImageSize(LONG* width, LONG* height) override;
    STDMETHODIMP GetMaxIdealImageSize(LONG* width, LONG* height) override;
    STDMETHODIMP GetRestorePosition(LONG* left, LONG* top, LONG* width, LONG* height) override;
    STDMETHODIMP HideCursor(LONG) override { return S_OK; }
    STDMETHODIMP IsCursorHidden(LONG* hidden) override;

    // IBasicVideo
    STDMETHODIMP get_AvgTimePerFrame(REFTIME* time) override;
    STDMETHODIMP get_BitRate(LONG* rate) override;
    STDMETHODIMP get_BitErrorRate(LONG* rate) override;
    STDMETHODIMP get_VideoWidth(LONG* width) override;
    STDMETHODIMP get_VideoHeight(LONG* height) override;
    // Every source and destination setter is refused, so both rectangles stay at their defaults.
    // That is why both IsUsingDefault queries answer S_OK.
    STDMETHODIMP put_SourceLeft(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_SourceLeft(LONG* value) override;
    STDMETHODIMP put_SourceWidth(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_SourceWidth(LONG* value) override;
    STDMETHODIMP put_SourceTop(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_SourceTop(LONG* value) override;
    STDMETHODIMP put_SourceHeight(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_SourceHeight(LONG* value) override;
    STDMETHODIMP put_DestinationLeft(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_DestinationLeft(LONG* value) override;
    STDMETHODIMP put_DestinationWidth(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_DestinationWidth(LONG* value) override;
    STDMETHODIMP put_DestinationTop(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_DestinationTop(LONG* value) override;
    STDMETHODIMP put_DestinationHeight(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_DestinationHeight(LONG* value) override;
    STDMETHODIMP SetSourcePosition(LONG, LONG, LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetSourcePosition(LONG* left, LONG* top, LONG* width, LONG* height) override;
    STDMETHODIMP SetDefaultSourcePosition() override { return S_OK; }
    STDMETHODIMP SetDestinationPosition(LONG, LONG, LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetDestinationPosition(LONG* left, LONG* top, LONG* width, LONG* height) override;
    STDMETHODIMP SetDefaultDestinationPosition() override { return S_OK; }
    STDMETHODIMP GetVideoSize(LONG* width, LONG* height) override;
    // RGB formats carry no palette, so there are never entries to return.
    STDMETHODIMP GetVideoPaletteEntries(LONG, LONG, LONG*, LONG*) override {
        return VFW_E_NO_PALETTE_AVAILABLE;
    }
    // Answers from lastImage_ and imageLayout_, which are read under imageLock_.
    STDMETHODIMP GetCurrentImage(LONG* bufferSize, LONG* image) override;
    STDMETHODIMP IsUsingDefaultSource() override { return S_OK; }
    STDMETHODIMP IsUsingDefaultDestination() override { return S_OK; }

private:
    CVideoRenderer(LPUNKNOWN outer, HRESULT* phr);
    // Both answers need a connection: the window's size follows the video's.
    HRESULT needConnection() const;
    // A shared tail for the simple LONG getters, which copies value into out.
    HRESULT getValue(LONG* out, LONG value) const;
    // The same job for the IQualProp integers.
    static HRESULT getQuality(int* out, int value);
    // VideoDrawObserver: the presenter's reports.
    void frameDrawn(std::uint64_t sequence, double drawSeconds) override;
    void frameSkipped(std::uint64_t sequence) override;
    // clockNow and holdClock are the only users of runClock_, running_ and runStart_. All three
    // are guarded by clockLock_.
    REFERENCE_TIME clockNow();
    void holdClock(bool running, REFERENCE_TIME start);

    // May be empty. In that case the window fields below are the only record of what callers have
    // set.
    std::unique_ptr<VideoPresenter> presenter_;
    media::FrameLayout layout_;
    // In 100 ns units, as REFERENCE_TIME always is.
    REFERENCE_TIME frameTime_ = 0;
    LONG bitRate_ = 0;
    std::wstring caption_ = L"ActiveMovie Window";
    // autoShow_ starts at -1, which is OATRUE in the automation convention these properties use.
    LONG style_ = 0, styleEx_ = 0, autoShow_ = -1, windowState_ = 0, visible_ = 0;
    LONG left_ = 0, top_ = 0, width_ = 0, height_ = 0, borderColor_ = 0;
    OAHWND owner_ = 0, drain_ = 0;
    // Guards imageLayout_ and lastImage_ together, so a picture is never paired with another
    // frame's layout.
    std::mutex imageLock_;
    // For GetCurrentImage: the last picture shown and the layout it has.
    media::FrameLayout imageLayout_;
    std::vector<BYTE> lastImage_;

    VideoRendererQuality quality_;
    // This is the sequence number quality_ keys on. VideoRendererQuality keeps only the last
    // due_.size() due times, indexed by sequence modulo that size. A draw reported after its slot
    // was reused still counts as drawn but adds no sync offset.
    std::atomic<std::uint64_t> sequence_{0};
    // The graph's clock while streaming, for the time frames reach the screen.
    std::mutex clockLock_;
    IReferenceClock* runClock_ = nullptr;
    bool running_ = false;
    REFERENCE_TIME runStart_ = 0;
};

} // namespace kv::filters
