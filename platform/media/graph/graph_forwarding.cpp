// Interfaces the graph answers for its filters: the video window and basic
// video of a video renderer, the basic audio of an audio renderer, seeking
// and position of the renderers. Each call goes to the first filter that
// implements the interface, renderers first; with none, the call fails with
// E_NOINTERFACE (for example IVideoWindow in a graph without a video
// renderer).
#include "graph/filter_graph.h"
#include "graph/pin_walk.h"

namespace kv::media {

// Searches members_ under lock_ in two passes, each in members_ order. The first pass tries only
// filters that isRenderer reports as renderers, and the second tries only the rest. The first
// filter whose as() succeeds for iid leaves its interface in *found and ends the search with S_OK.
// For example, when a file source and a video renderer both expose IMediaSeeking, the renderer is
// chosen even if the source was added first.
template <class I> HRESULT FilterGraph::firstImplementing(REFIID iid, ComPtr<I>* found) {
    // The lock covers only the search. It is released when this function returns, so the forwarded
    // call in KV_FORWARD runs without lock_ held.
    CAutoLock lock(&lock_);
    // The test (pass == 1) != isRenderer(...) is true for renderers when pass is 0 and for
    // non-renderers when pass is 1. No filter is tried twice, and a graph without a renderer still
    // reaches its other filters.
    for (int pass = 0; pass < 2; pass++)
        for (const Member& m : members_)
            if ((pass == 1) != isRenderer(m.filter.get(), false) &&
                SUCCEEDED(m.filter.as(iid, *found)))
                return S_OK;
    // Reached when no member answers in either pass, which includes an empty members_.
    return E_NOINTERFACE;
}

// Expands to a whole function body. It declares target and hr, returns the search's failure
// unchanged, and otherwise returns whatever the chosen filter's method returns. The semicolon
// after each use closes that return statement. Because it declares locals, it can appear only once
// in a function.
#define KV_FORWARD(I, call)                                                                        \
    ComPtr<I> target;                                                                              \
    HRESULT hr = firstImplementing(IID_##I, &target);                                              \
    if (FAILED(hr)) return hr;                                                                     \
    return target->call

// IMediaSeeking
STDMETHODIMP FilterGraph::GetCapabilities(DWORD* pCapabilities) {
    // Each forwarded call repeats the search, so two calls in a row can reach different filters if
    // the graph's members change between them. The capability bits are those of the chosen filter
    // alone, not a combination over the graph.
    KV_FORWARD(IMediaSeeking, GetCapabilities(pCapabilities));
}
STDMETHODIMP FilterGraph::CheckCapabilities(DWORD* pCapabilities) {
    KV_FORWARD(IMediaSeeking, CheckCapabilities(pCapabilities));
}
STDMETHODIMP FilterGraph::IsFormatSupported(const GUID* pFormat) {
    KV_FORWARD(IMediaSeeking, IsFormatSupported(pFormat));
}
STDMETHODIMP FilterGraph::QueryPreferredFormat(GUID* pFormat) {
    KV_FORWARD(IMediaSeeking, QueryPreferredFormat(pFormat));
}
STDMETHODIMP FilterGraph::GetTimeFormat(GUID* pFormat) {
    KV_FORWARD(IMediaSeeking, GetTimeFormat(pFormat));
}
STDMETHODIMP FilterGraph::IsUsingTimeFormat(const GUID* pFormat) {
    KV_FORWARD(IMediaSeeking, IsUsingTimeFormat(pFormat));
}
STDMETHODIMP FilterGraph::SetTimeFormat(const GUID* pFormat) {
    // Only the chosen filter switches its time format. Later IMediaSeeking calls agree with it
    // only while the same filter keeps coming first in the search.
    KV_FORWARD(IMediaSeeking, SetTimeFormat(pFormat));
}
STDMETHODIMP FilterGraph::GetDuration(LONGLONG* pDuration) {
    KV_FORWARD(IMediaSeeking, GetDuration(pDuration));
}
STDMETHODIMP FilterGraph::GetStopPosition(LONGLONG* pStop) {
    KV_FORWARD(IMediaSeeking, GetStopPosition(pStop));
}
// The position reported is the chosen filter's own. In a graph with no renderer, a non-renderer
// such as a source answers if it exposes IMediaSeeking.
STDMETHODIMP FilterGraph::GetCurrentPosition(LONGLONG* pCurrent) {
    KV_FORWARD(IMediaSeeking, GetCurrentPosition(pCurrent));
}
STDMETHODIMP FilterGraph::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat,
                                            LONGLONG Source, const GUID* pSourceFormat) {
    // All four arguments pass through unchanged, including null format pointers; what a null means
    // is left to the chosen filter.
    KV_FORWARD(IMediaSeeking, ConvertTimeFormat(pTarget, pTargetFormat, Source, pSourceFormat));
}
STDMETHODIMP FilterGraph::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                       DWORD dwStopFlags) {
    // Only the first answering filter receives the new positions. Other renderers in the graph are
    // not told by this code, and pCurrent and pStop are filled in, if at all, by that one filter.
    KV_FORWARD(IMediaSeeking, SetPositions(pCurrent, dwCurrentFlags, pStop, dwStopFlags));
}
STDMETHODIMP FilterGraph::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    KV_FORWARD(IMediaSeeking, GetPositions(pCurrent, pStop));
}
STDMETHODIMP FilterGraph::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    KV_FORWARD(IMediaSeeking, GetAvailable(pEarliest, pLatest));
}
STDMETHODIMP FilterGraph::SetRate(double dRate) {
    // The rate goes to one filter only, and a failure from it is returned as it is.
    KV_FORWARD(IMediaSeeking, SetRate(dRate));
}
STDMETHODIMP FilterGraph::GetRate(double* pdRate) {
    KV_FORWARD(IMediaSeeking, GetRate(pdRate));
}
STDMETHODIMP FilterGraph::GetPreroll(LONGLONG* pllPreroll) {
    KV_FORWARD(IMediaSeeking, GetPreroll(pllPreroll));
}

// IMediaPosition
STDMETHODIMP FilterGraph::get_Duration(REFTIME* plength) {
    // IMediaPosition is searched for separately from IMediaSeeking. When the first renderer
    // exposes one interface but not the other, these methods and the IMediaSeeking ones can reach
    // different filters.
    KV_FORWARD(IMediaPosition, get_Duration(plength));
}
STDMETHODIMP FilterGraph::put_CurrentPosition(REFTIME llTime) {
    // The REFTIME value is passed through as received; no conversion to or from the LONGLONG units
    // of IMediaSeeking happens here.
    KV_FORWARD(IMediaPosition, put_CurrentPosition(llTime));
}
STDMETHODIMP FilterGraph::get_CurrentPosition(REFTIME* pllTime) {
    KV_FORWARD(IMediaPosition, get_CurrentPosition(pllTime));
}
STDMETHODIMP FilterGraph::get_StopTime(REFTIME* pllTime) {
    KV_FORWARD(IMediaPosition, get_StopTime(pllTime));
}
STDMETHODIMP FilterGraph::put_StopTime(REFTIME llTime) {
    KV_FORWARD(IMediaPosition, put_StopTime(llTime));
}
STDMETHODIMP FilterGraph::get_PrerollTime(REFTIME* pllTime) {
    KV_FORWARD(IMediaPosition, get_PrerollTime(pllTime));
}
STDMETHODIMP FilterGraph::put_PrerollTime(REFTIME llTime) {
    KV_FORWARD(IMediaPosition, put_PrerollTime(llTime));
}
STDMETHODIMP FilterGraph::put_Rate(double dRate) {
    KV_FORWARD(IMediaPosition, put_Rate(dRate));
}
STDMETHODIMP FilterGraph::get_Rate(double* pdRate) {
    KV_FORWARD(IMediaPosition, get_Rate(pdRate));
}
STDMETHODIMP FilterGraph::CanSeekForward(LONG* pCanSeekForward) {
    KV_FORWARD(IMediaPosition, CanSeekForward(pCanSeekForward));
}
STDMETHODIMP FilterGraph::CanSeekBackward(LONG* pCanSeekBackward) {
    KV_FORWARD(IMediaPosition, CanSeekBackward(pCanSeekBackward));
}

// IBasicAudio
STDMETHODIMP FilterGraph::put_Volume(LONG lVolume) {
    // With two audio renderers, only the one found first in members_ changes its volume; the other
    // keeps its own setting.
    KV_FORWARD(IBasicAudio, put_Volume(lVolume));
}
STDMETHODIMP FilterGraph::get_Volume(LONG* plVolume) {
    KV_FORWARD(IBasicAudio, get_Volume(plVolume));
}
STDMETHODIMP FilterGraph::put_Balance(LONG lBalance) {
    // Range checks on the balance value are left to the chosen filter, whose HRESULT is returned
    // unchanged.
    KV_FORWARD(IBasicAudio, put_Balance(lBalance));
}
STDMETHODIMP FilterGraph::get_Balance(LONG* plBalance) {
    KV_FORWARD(IBasicAudio, get_Balance(plBalance));
}

// IBasicVideo
STDMETHODIMP FilterGraph::get_AvgTimePerFrame(REFTIME* pAvgTimePerFrame) {
    // Any renderer that exposes IBasicVideo is taken before a non-renderer that does, and a
    // non-renderer serves only when no renderer answers.
    KV_FORWARD(IBasicVideo, get_AvgTimePerFrame(pAvgTimePerFrame));
}
STDMETHODIMP FilterGraph::get_BitRate(LONG* pBitRate) {
    KV_FORWARD(IBasicVideo, get_BitRate(pBitRate));
}
STDMETHODIMP FilterGraph::get_BitErrorRate(LONG* pBitErrorRate) {
    KV_FORWARD(IBasicVideo, get_BitErrorRate(pBitErrorRate));
}
// Width and height come from separate searches. GetVideoSize gets both from one filter in a single
// call.
STDMETHODIMP FilterGraph::get_VideoWidth(LONG* pVideoWidth) {
    KV_FORWARD(IBasicVideo, get_VideoWidth(pVideoWidth));
}
STDMETHODIMP FilterGraph::get_VideoHeight(LONG* pVideoHeight) {
    KV_FORWARD(IBasicVideo, get_VideoHeight(pVideoHeight));
}
STDMETHODIMP FilterGraph::put_SourceLeft(LONG SourceLeft) {
    KV_FORWARD(IBasicVideo, put_SourceLeft(SourceLeft));
}
STDMETHODIMP FilterGraph::get_SourceLeft(LONG* pSourceLeft) {
    KV_FORWARD(IBasicVideo, get_SourceLeft(pSourceLeft));
}
STDMETHODIMP FilterGraph::put_SourceWidth(LONG SourceWidth) {
    KV_FORWARD(IBasicVideo, put_SourceWidth(SourceWidth));
}
STDMETHODIMP FilterGraph::get_SourceWidth(LONG* pSourceWidth) {
    KV_FORWARD(IBasicVideo, get_SourceWidth(pSourceWidth));
}
STDMETHODIMP FilterGraph::put_SourceTop(LONG SourceTop) {
    KV_FORWARD(IBasicVideo, put_SourceTop(SourceTop));
}
STDMETHODIMP FilterGraph::get_SourceTop(LONG* pSourceTop) {
    KV_FORWARD(IBasicVideo, get_SourceTop(pSourceTop));
}
STDMETHODIMP FilterGraph::put_SourceHeight(LONG SourceHeight) {
    KV_FORWARD(IBasicVideo, put_SourceHeight(SourceHeight));
}
STDMETHODIMP FilterGraph::get_SourceHeight(LONG* pSourceHeight) {
    KV_FORWARD(IBasicVideo, get_SourceHeight(pSourceHeight));
}
STDMETHODIMP FilterGraph::put_DestinationLeft(LONG DestinationLeft) {
    KV_FORWARD(IBasicVideo, put_DestinationLeft(DestinationLeft));
}
STDMETHODIMP FilterGraph::get_DestinationLeft(LONG* pDestinationLeft) {
    KV_FORWARD(IBasicVideo, get_DestinationLeft(pDestinationLeft));
}
STDMETHODIMP FilterGraph::put_DestinationWidth(LONG DestinationWidth) {
    KV_FORWARD(IBasicVideo, put_DestinationWidth(DestinationWidth));
}
STDMETHODIMP FilterGraph::get_DestinationWidth(LONG* pDestinationWidth) {
    KV_FORWARD(IBasicVideo, get_DestinationWidth(pDestinationWidth));
}
STDMETHODIMP FilterGraph::put_DestinationTop(LONG DestinationTop) {
    KV_FORWARD(IBasicVideo, put_DestinationTop(DestinationTop));
}
STDMETHODIMP FilterGraph::get_DestinationTop(LONG* pDestinationTop) {
    KV_FORWARD(IBasicVideo, get_DestinationTop(pDestinationTop));
}
STDMETHODIMP FilterGraph::put_DestinationHeight(LONG DestinationHeight) {
    KV_FORWARD(IBasicVideo, put_DestinationHeight(DestinationHeight));
}
STDMETHODIMP FilterGraph::get_DestinationHeight(LONG* pDestinationHeight) {
    KV_FORWARD(IBasicVideo, get_DestinationHeight(pDestinationHeight));
}
// The rectangle goes to the filter as given; the graph keeps no copy of it and checks none of its
// values.
STDMETHODIMP FilterGraph::SetSourcePosition(LONG Left, LONG Top, LONG Width, LONG Height) {
    KV_FORWARD(IBasicVideo, SetSourcePosition(Left, Top, Width, Height));
}
STDMETHODIMP FilterGraph::GetSourcePosition(LONG* pLeft, LONG* pTop, LONG* pWidth, LONG* pHeight) {
    KV_FORWARD(IBasicVideo, GetSourcePosition(pLeft, pTop, pWidth, pHeight));
}
STDMETHODIMP FilterGraph::SetDefaultSourcePosition() {
    KV_FORWARD(IBasicVideo, SetDefaultSourcePosition());
}
STDMETHODIMP FilterGraph::SetDestinationPosition(LONG Left, LONG Top, LONG Width, LONG Height) {
    KV_FORWARD(IBasicVideo, SetDestinationPosition(Left, Top, Width, Height));
}
STDMETHODIMP FilterGraph::GetDestinationPosition(LONG* pLeft, LONG* pTop, LONG* pWidth,
                                                 LONG* pHeight) {
    KV_FORWARD(IBasicVideo, GetDestinationPosition(pLeft, pTop, pWidth, pHeight));
}
STDMETHODIMP FilterGraph::SetDefaultDestinationPosition() {
    KV_FORWARD(IBasicVideo, SetDefaultDestinationPosition());
}
STDMETHODIMP FilterGraph::GetVideoSize(LONG* pWidth, LONG* pHeight) {
    KV_FORWARD(IBasicVideo, GetVideoSize(pWidth, pHeight));
}
STDMETHODIMP FilterGraph::GetVideoPaletteEntries(LONG StartIndex, LONG Entries, LONG* pRetrieved,
                                                 LONG* pPalette) {
    KV_FORWARD(IBasicVideo, GetVideoPaletteEntries(StartIndex, Entries, pRetrieved, pPalette));
}
// Both the size query and the image copy go straight to the filter, so the meaning of pBufferSize
// and the buffer layout follow that filter's rules.
STDMETHODIMP FilterGraph::GetCurrentImage(LONG* pBufferSize, LONG* pDIBImage) {
    KV_FORWARD(IBasicVideo, GetCurrentImage(pBufferSize, pDIBImage));
}
STDMETHODIMP FilterGraph::IsUsingDefaultSource() {
    KV_FORWARD(IBasicVideo, IsUsingDefaultSource());
}
STDMETHODIMP FilterGraph::IsUsingDefaultDestination() {
    KV_FORWARD(IBasicVideo, IsUsingDefaultDestination());
}

// IVideoWindow
STDMETHODIMP FilterGraph::put_Caption(BSTR strCaption) {
    // The BSTR is handed on as received; the graph neither copies nor frees it.
    KV_FORWARD(IVideoWindow, put_Caption(strCaption));
}
STDMETHODIMP FilterGraph::get_Caption(BSTR* strCaption) {
    // The string written to strCaption comes from the filter; the graph allocates nothing itself.
    KV_FORWARD(IVideoWindow, get_Caption(strCaption));
}
STDMETHODIMP FilterGraph::put_WindowStyle(LONG WindowStyle) {
    KV_FORWARD(IVideoWindow, put_WindowStyle(WindowStyle));
}
STDMETHODIMP FilterGraph::get_WindowStyle(LONG* WindowStyle) {
    KV_FORWARD(IVideoWindow, get_WindowStyle(WindowStyle));
}
STDMETHODIMP FilterGraph::put_WindowStyleEx(LONG WindowStyleEx) {
    KV_FORWARD(IVideoWindow, put_WindowStyleEx(WindowStyleEx));
}
STDMETHODIMP FilterGraph::get_WindowStyleEx(LONG* WindowStyleEx) {
    KV_FORWARD(IVideoWindow, get_WindowStyleEx(WindowStyleEx));
}
STDMETHODIMP FilterGraph::put_AutoShow(LONG AutoShow) {
    KV_FORWARD(IVideoWindow, put_AutoShow(AutoShow));
}
STDMETHODIMP FilterGraph::get_AutoShow(LONG* AutoShow) {
    KV_FORWARD(IVideoWindow, get_AutoShow(AutoShow));
}
STDMETHODIMP FilterGraph::put_WindowState(LONG WindowState) {
    KV_FORWARD(IVideoWindow, put_WindowState(WindowState));
}
STDMETHODIMP FilterGraph::get_WindowState(LONG* WindowState) {
    KV_FORWARD(IVideoWindow, get_WindowState(WindowState));
}
STDMETHODIMP FilterGraph::put_BackgroundPalette(LONG BackgroundPalette) {
    KV_FORWARD(IVideoWindow, put_BackgroundPalette(BackgroundPalette));
}
STDMETHODIMP FilterGraph::get_BackgroundPalette(LONG* pBackgroundPalette) {
    KV_FORWARD(IVideoWindow, get_BackgroundPalette(pBackgroundPalette));
}
STDMETHODIMP FilterGraph::put_Visible(LONG Visible) {
    KV_FORWARD(IVideoWindow, put_Visible(Visible));
}
STDMETHODIMP FilterGraph::get_Visible(LONG* pVisible) {
    KV_FORWARD(IVideoWindow, get_Visible(pVisible));
}
STDMETHODIMP FilterGraph::put_Left(LONG Left) {
    KV_FORWARD(IVideoWindow, put_Left(Left));
}
STDMETHODIMP FilterGraph::get_Left(LONG* pLeft) {
    KV_FORWARD(IVideoWindow, get_Left(pLeft));
}
STDMETHODIMP FilterGraph::put_Width(LONG Width) {
    KV_FORWARD(IVideoWindow, put_Width(Width));
}
STDMETHODIMP FilterGraph::get_Width(LONG* pWidth) {
    KV_FORWARD(IVideoWindow, get_Width(pWidth));
}
STDMETHODIMP FilterGraph::put_Top(LONG Top) {
    KV_FORWARD(IVideoWindow, put_Top(Top));
}
STDMETHODIMP FilterGraph::get_Top(LONG* pTop) {
    KV_FORWARD(IVideoWindow, get_Top(pTop));
}
STDMETHODIMP FilterGraph::put_Height(LONG Height) {
    KV_FORWARD(IVideoWindow, put_Height(Height));
}
STDMETHODIMP FilterGraph::get_Height(LONG* pHeight) {
    KV_FORWARD(IVideoWindow, get_Height(pHeight));
}
// The window handle is passed on without checks, so a stale handle reaches the filter as it is.
STDMETHODIMP FilterGraph::put_Owner(OAHWND Owner) {
    KV_FORWARD(IVideoWindow, put_Owner(Owner));
}
STDMETHODIMP FilterGraph::get_Owner(OAHWND* Owner) {
    KV_FORWARD(IVideoWindow, get_Owner(Owner));
}
STDMETHODIMP FilterGraph::put_MessageDrain(OAHWND Drain) {
    KV_FORWARD(IVideoWindow, put_MessageDrain(Drain));
}
STDMETHODIMP FilterGraph::get_MessageDrain(OAHWND* Drain) {
    KV_FORWARD(IVideoWindow, get_MessageDrain(Drain));
}
STDMETHODIMP FilterGraph::get_BorderColor(LONG* Color) {
    KV_FORWARD(IVideoWindow, get_BorderColor(Color));
}
STDMETHODIMP FilterGraph::put_BorderColor(LONG Color) {
    KV_FORWARD(IVideoWindow, put_BorderColor(Color));
}
STDMETHODIMP FilterGraph::get_FullScreenMode(LONG* FullScreenMode) {
    KV_FORWARD(IVideoWindow, get_FullScreenMode(FullScreenMode));
}
// Full-screen mode is set on the single chosen window only.
STDMETHODIMP FilterGraph::put_FullScreenMode(LONG FullScreenMode) {
    KV_FORWARD(IVideoWindow, put_FullScreenMode(FullScreenMode));
}
STDMETHODIMP FilterGraph::SetWindowForeground(LONG Focus) {
    KV_FORWARD(IVideoWindow, SetWindowForeground(Focus));
}
STDMETHODIMP FilterGraph::NotifyOwnerMessage(OAHWND hwnd, LONG uMsg, LONG_PTR wParam,
                                             LONG_PTR lParam) {
    // The owner's message is relayed to the one chosen video window; in a graph with two such
    // windows, the second never sees it.
    KV_FORWARD(IVideoWindow, NotifyOwnerMessage(hwnd, uMsg, wParam, lParam));
}
STDMETHODIMP FilterGraph::SetWindowPosition(LONG Left, LONG Top, LONG Width, LONG Height) {
    KV_FORWARD(IVideoWindow, SetWindowPosition(Left, Top, Width, Height));
}
STDMETHODIMP FilterGraph::GetWindowPosition(LONG* pLeft, LONG* pTop, LONG* pWidth, LONG* pHeight) {
    KV_FORWARD(IVideoWindow, GetWindowPosition(pLeft, pTop, pWidth, pHeight));
}
STDMETHODIMP FilterGraph::GetMinIdealImageSize(LONG* pWidth, LONG* pHeight) {
    KV_FORWARD(IVideoWindow, GetMinIdealImageSize(pWidth, pHeight));
}
STDMETHODIMP FilterGraph::GetMaxIdealImageSize(LONG* pWidth, LONG* pHeight) {
    KV_FORWARD(IVideoWindow, GetMaxIdealImageSize(pWidth, pHeight));
}
STDMETHODIMP FilterGraph::GetRestorePosition(LONG* pLeft, LONG* pTop, LONG* pWidth, LONG* pHeight) {
    KV_FORWARD(IVideoWindow, GetRestorePosition(pLeft, pTop, pWidth, pHeight));
}
STDMETHODIMP FilterGraph::HideCursor(LONG HideCursor) {
    KV_FORWARD(IVideoWindow, HideCursor(HideCursor));
}
STDMETHODIMP FilterGraph::IsCursorHidden(LONG* CursorHidden) {
    KV_FORWARD(IVideoWindow, IsCursorHidden(CursorHidden));
}

} // namespace kv::media
