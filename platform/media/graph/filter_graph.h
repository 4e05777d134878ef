// The filter graph manager (CLSID_FilterGraph). Its parts live in separate
// files: membership and direct connection (filter_graph.cpp), intelligent
// connection and rendering (graph_connect.cpp), state and clock
// (graph_control.cpp), events (graph_events.*), interface forwarding to the
// filters (graph_forwarding.cpp), frame stepping (graph_step.cpp) and
// persistence (graph_persist.cpp).
#pragma once
#include "graph/com_ptr.h"
#include "graph/filter_registry.h"
#include "graph/graph_events.h"
#include "graph/step_driver.h"
#include "streams.h"
#include <string>
#include <vector>

namespace kv::media {

// Every interface here resolves to this one object. The bases sit at different offsets, so
// NonDelegatingQueryInterface must cast this to the right base for each IID, as FilterMapper's
// does. Several interfaces declare methods of the same name with different parameters: Run,
// GetState, RenderFile and AddSourceFilter. These are C++ overloads, and a call inside the class
// picks one by its argument types.
class FilterGraph : public CUnknown,
                    public IFilterGraph2,
                    public IMediaControl,
                    public IMediaFilter,
                    public IMediaEventEx,
                    public IMediaEventSink,
                    public IMediaSeeking,
                    public IMediaPosition,
                    public IBasicAudio,
                    public IBasicVideo,
                    public IVideoWindow,
                    public IVideoFrameStep,
                    public IPersistStream {
public:
    // outer is the controlling unknown when the graph is aggregated, and null otherwise, as
    // CUnknown's constructor expects.
    explicit FilterGraph(LPUNKNOWN outer);
    ~FilterGraph() override;
    // Has the same factory signature as createFilterMapper in filter_mapper.cpp: a CUnknown
    // pointer result plus an HRESULT out-parameter.
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN outer, HRESULT* phr);

    // DECLARE_IUNKNOWN routes QueryInterface, AddRef and Release through the outer unknown when
    // aggregated, so the graph's COM identity is the outer object's.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // IMediaControl, IMediaEventEx, IMediaPosition, IBasicAudio, IBasicVideo and IVideoWindow all
    // derive from IDispatch, so its four methods need one definition shared by all six vtables.
    KV_IDISPATCH_WITHOUT_TYPE_LIBRARY

    // IFilterGraph
    // A name already in use gets " 0001" (or the next free number) appended
    // and the result is VFW_S_DUPLICATE_NAME.
    STDMETHODIMP AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
    STDMETHODIMP RemoveFilter(IBaseFilter* pFilter) override;
    STDMETHODIMP EnumFilters(IEnumFilters** ppEnum) override;
    STDMETHODIMP FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override;
    STDMETHODIMP ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Reconnect(IPin* ppin) override;
    STDMETHODIMP Disconnect(IPin* ppin) override;
    STDMETHODIMP SetDefaultSyncSource() override;

    // IGraphBuilder
    STDMETHODIMP Connect(IPin* ppinOut, IPin* ppinIn) override;
    STDMETHODIMP Render(IPin* ppinOut) override;
    STDMETHODIMP RenderFile(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) override;
    STDMETHODIMP AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName,
                                 IBaseFilter** ppFilter) override;
    // These three do nothing and return S_OK. A log handle is dropped, Abort has no effect on a
    // build, and ShouldOperationContinue never asks a caller to stop.
    STDMETHODIMP SetLogFile(DWORD_PTR) override { return S_OK; }
    STDMETHODIMP Abort() override { return S_OK; }
    STDMETHODIMP ShouldOperationContinue() override { return S_OK; }

    // IFilterGraph2
    STDMETHODIMP AddSourceFilterForMoniker(IMoniker* pMoniker, IBindCtx* pCtx,
                                           LPCWSTR lpcwstrFilterName,
                                           IBaseFilter** ppFilter) override;
    STDMETHODIMP ReconnectEx(IPin* ppin, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP RenderEx(IPin* pPinOut, DWORD dwFlags, DWORD* pvContext) override;

    // IMediaControl
    STDMETHODIMP Run() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP GetState(LONG msTimeout, OAFilterState* pfs) override;
    // The IMediaControl form takes a BSTR and no play list. It overloads the two-argument
    // IGraphBuilder RenderFile, so the argument count decides which one a call inside the class
    // reaches.
    STDMETHODIMP RenderFile(BSTR strFilename) override;
    // This BSTR form hands back an IUnknown rather than an IBaseFilter, and it differs from
    // IGraphBuilder's AddSourceFilter by arity.
    STDMETHODIMP AddSourceFilter(BSTR strFilename, IUnknown** ppUnk) override;
    STDMETHODIMP get_FilterCollection(IUnknown** ppUnk) override;
    STDMETHODIMP get_RegFilterCollection(IUnknown** ppUnk) override;
    STDMETHODIMP StopWhenReady() override;

    // IMediaFilter: the graph as one filter. Stop and Pause are IMediaControl's.
    // Run starts stream time 0 at tStart on the graph's clock.
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    // IMediaControl's GetState takes LONG and OAFilterState*, while this one takes DWORD and
    // FILTER_STATE*. A call resolves by the pointer type of its second argument.
    STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
    // Only while stopped (VFW_E_NOT_STOPPED otherwise). NULL runs the graph
    // without a clock: every sample is presented as soon as it arrives.
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;

    // IMediaEvent(Ex)
    STDMETHODIMP GetEventHandle(OAEVENT* hEvent) override;
    STDMETHODIMP GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2,
                          LONG msTimeout) override;
    STDMETHODIMP WaitForCompletion(LONG msTimeout, LONG* pEvCode) override;
    STDMETHODIMP CancelDefaultHandling(LONG lEvCode) override;
    STDMETHODIMP RestoreDefaultHandling(LONG lEvCode) override;
    STDMETHODIMP FreeEventParams(LONG lEvCode, LONG_PTR lParam1, LONG_PTR lParam2) override;
    STDMETHODIMP SetNotifyWindow(OAHWND hwnd, LONG lMsg, LONG_PTR lInstanceData) override;
    STDMETHODIMP SetNotifyFlags(LONG lNoNotifyFlags) override;
    STDMETHODIMP GetNotifyFlags(LONG* lplNoNotifyFlags) override;

    // IMediaEventSink
    STDMETHODIMP Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) override;

    // IMediaSeeking (forwarded to the first renderer that seeks)
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                              DWORD dwStopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double* pdRate) override;
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;

    // IMediaPosition
    STDMETHODIMP get_Duration(REFTIME* plength) override;
    // IMediaPosition works in REFTIME, a double in seconds, while IMediaSeeking uses LONGLONG
    // values in its current time format. In the default 100 ns units, 1.5 s is 15,000,000.
    STDMETHODIMP put_CurrentPosition(REFTIME llTime) override;
    STDMETHODIMP get_CurrentPosition(REFTIME* pllTime) override;
    STDMETHODIMP get_StopTime(REFTIME* pllTime) override;
    STDMETHODIMP put_StopTime(REFTIME llTime) override;
    STDMETHODIMP get_PrerollTime(REFTIME* pllTime) override;
    STDMETHODIMP put_PrerollTime(REFTIME llTime) override;
    STDMETHODIMP put_Rate(double dRate) override;
    STDMETHODIMP get_Rate(double* pdRate) override;
    STDMETHODIMP CanSeekForward(LONG* pCanSeekForward) override;
    STDMETHODIMP CanSeekBackward(LONG* pCanSeekBackward) override;

    // IBasicAudio
    STDMETHODIMP put_Volume(LONG lVolume) override;
    STDMETHODIMP get_Volume(LONG* plVolume) override;
    STDMETHODIMP put_Balance(LONG lBalance) override;
    STDMETHODIMP get_Balance(LONG* plBalance) override;

    // IBasicVideo
    STDMETHODIMP get_AvgTimePerFrame(REFTIME* pAvgTimePerFrame) override;
    STDMETHODIMP get_BitRate(LONG* pBitRate) override;
    STDMETHODIMP get_BitErrorRate(LONG* pBitErrorRate) override;
    STDMETHODIMP get_VideoWidth(LONG* pVideoWidth) override;
    STDMETHODIMP get_VideoHeight(LONG* pVideoHeight) override;
    STDMETHODIMP put_SourceLeft(LONG SourceLeft) override;
    STDMETHODIMP get_SourceLeft(LONG* pSourceLeft) override;
    STDMETHODIMP put_SourceWidth(LONG SourceWidth) override;
    STDMETHODIMP get_SourceWidth(LONG* pSourceWidth) override;
    STDMETHODIMP put_SourceTop(LONG SourceTop) override;
    STDMETHODIMP get_SourceTop(LONG* pSourceTop) override;
    STDMETHODIMP put_SourceHeight(LONG SourceHeight) override;
    STDMETHODIMP get_SourceHeight(LONG* pSourceHeight) override;
    STDMETHODIMP put_DestinationLeft(LONG DestinationLeft) override;
    STDMETHODIMP get_DestinationLeft(LONG* pDestinationLeft) override;
    STDMETHODIMP put_DestinationWidth(LONG DestinationWidth) override;
    STDMETHODIMP get_DestinationWidth(LONG* pDestinationWidth) override;
    STDMETHODIMP put_DestinationTop(LONG DestinationTop) override;
    STDMETHODIMP get_DestinationTop(LONG* pDestinationTop) override;
    STDMETHODIMP put_DestinationHeight(LONG DestinationHeight) override;
    STDMETHODIMP get_DestinationHeight(LONG* pDestinationHeight) override;
    STDMETHODIMP SetSourcePosition(LONG Left, LONG Top, LONG Width, LONG Height) override;
    STDMETHODIMP GetSourcePosition(LONG* pLeft, LONG* pTop, LONG* pWidth, LONG* pHeight) override;
    STDMETHODIMP SetDefaultSourcePosition() override;
    STDMETHODIMP SetDestinationPosition(LONG Left, LONG Top, LONG Width, LONG Height) override;
    STDMETHODIMP GetDestinationPosition(LONG* pLeft, LONG* pTop, LONG* pWidth,
                                        LONG* pHeight) override;
    STDMETHODIMP SetDefaultDestinationPosition() override;
    STDMETHODIMP GetVideoSize(LONG* pWidth, LONG* pHeight) override;
    STDMETHODIMP GetVideoPaletteEntries(LONG StartIndex, LONG Entries, LONG* pRetrieved,
                                        LONG* pPalette) override;
    STDMETHODIMP GetCurrentImage(LONG* pBufferSize, LONG* pDIBImage) override;
    STDMETHODIMP IsUsingDefaultSource() override;
    STDMETHODIMP IsUsingDefaultDestination() override;

    // IVideoWindow
    STDMETHODIMP put_Caption(BSTR strCaption) override;
    STDMETHODIMP get_Caption(BSTR* strCaption) override;
    STDMETHODIMP put_WindowStyle(LONG WindowStyle) override;
    STDMETHODIMP get_WindowStyle(LONG* WindowStyle) override;
    STDMETHODIMP put_WindowStyleEx(LONG WindowStyleEx) override;
    STDMETHODIMP get_WindowStyleEx(LONG* WindowStyleEx) override;
    STDMETHODIMP put_AutoShow(LONG AutoShow) override;
    STDMETHODIMP get_AutoShow(LONG* AutoShow) override;
    STDMETHODIMP put_WindowState(LONG WindowState) override;
    STDMETHODIMP get_WindowState(LONG* WindowState) override;
    STDMETHODIMP put_BackgroundPalette(LONG BackgroundPalette) override;
    STDMETHODIMP get_BackgroundPalette(LONG* pBackgroundPalette) override;
    STDMETHODIMP put_Visible(LONG Visible) override;
    STDMETHODIMP get_Visible(LONG* pVisible) override;
    STDMETHODIMP put_Left(LONG Left) override;
    STDMETHODIMP get_Left(LONG* pLeft) override;
    STDMETHODIMP put_Width(LONG Width) override;
    STDMETHODIMP get_Width(LONG* pWidth) override;
    STDMETHODIMP put_Top(LONG Top) override;
    STDMETHODIMP get_Top(LONG* pTop) override;
    STDMETHODIMP put_Height(LONG Height) override;
    STDMETHODIMP get_Height(LONG* pHeight) override;
    STDMETHODIMP put_Owner(OAHWND Owner) override;
    STDMETHODIMP get_Owner(OAHWND* Owner) override;
    STDMETHODIMP put_MessageDrain(OAHWND Drain) override;
    STDMETHODIMP get_MessageDrain(OAHWND* Drain) override;
    STDMETHODIMP get_BorderColor(LONG* Color) override;
    STDMETHODIMP put_BorderColor(LONG Color) override;
    STDMETHODIMP get_FullScreenMode(LONG* FullScreenMode) override;
    STDMETHODIMP put_FullScreenMode(LONG FullScreenMode) override;
    STDMETHODIMP SetWindowForeground(LONG Focus) override;
    STDMETHODIMP NotifyOwnerMessage(OAHWND hwnd, LONG uMsg, LONG_PTR wParam,
                                    LONG_PTR lParam) override;
    STDMETHODIMP SetWindowPosition(LONG Left, LONG Top, LONG Width, LONG Height) override;
    STDMETHODIMP GetWindowPosition(LONG* pLeft, LONG* pTop, LONG* pWidth, LONG* pHeight) override;
    STDMETHODIMP GetMinIdealImageSize(LONG* pWidth, LONG* pHeight) override;
    STDMETHODIMP GetMaxIdealImageSize(LONG* pWidth, LONG* pHeight) override;
    STDMETHODIMP GetRestorePosition(LONG* pLeft, LONG* pTop, LONG* pWidth, LONG* pHeight) override;
    STDMETHODIMP HideCursor(LONG HideCursor) override;
    STDMETHODIMP IsCursorHidden(LONG* CursorHidden) override;

    // IVideoFrameStep: Step pauses a running graph, has the renderer count
    // dwFrames and runs; EC_STEP_COMPLETE pauses it again (StepDriver).
    // pStepObject: null (the first connected renderer that steps) or a
    // renderer in the graph. Without one, CanStep is S_FALSE and Step E_FAIL.
    STDMETHODIMP Step(DWORD dwFrames, IUnknown* pStepObject) override;
    STDMETHODIMP CanStep(LONG bMultiple, IUnknown* pStepObject) override;
    STDMETHODIMP CancelStep() override;

    // IPersistStream (format in docs/media.md)
    STDMETHODIMP GetClassID(CLSID* pClassID) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(IStream* pStm) override;
    STDMETHODIMP Save(IStream* pStm, BOOL fClearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* pcbSize) override;

private:
    // Holds a filter in the graph with the name it was added under; AddFilter's rule above keeps
    // that name unique among members.
    struct Member {
        ComPtr<IBaseFilter> filter;
        std::wstring name;
    };
    // Graph building, under lock_.
    bool contains(IBaseFilter* filter);
    bool pinInGraph(IPin* pin);
    std::wstring uniqueName(LPCWSTR wanted);
    HRESULT addNewFilter(const CategoryEntry& entry, ComPtr<IBaseFilter>* added);
    // connectVia, renderPin, renderOutputs and tryCandidate each take it by reference together
    // with a depth, so one context is shared across a chain of these calls.
    struct BuildContext;
    HRESULT connectVia(IPin* out, IPin* target, BuildContext& ctx, int depth);
    HRESULT renderPin(IPin* out, BuildContext& ctx, int depth);
    HRESULT renderOutputs(const std::vector<ComPtr<IPin>>& outputs, BuildContext& ctx, int depth);
    HRESULT tryCandidate(IPin* out, IPin* target, IBaseFilter* candidate, BuildContext& ctx,
                         int depth);
    void removeIfUnconnected(IBaseFilter* filter);
    HRESULT loadSource(LPCWSTR file, LPCWSTR name, IBaseFilter** ppFilter);

    // State, under lock_.
    std::vector<IBaseFilter*> downstreamFirst();
    size_t countRenderers();
    HRESULT ensureClock();
    HRESULT pauseLocked();
    HRESULT runLocked(const REFERENCE_TIME* start);
    void distributeClock(IReferenceClock* clock);
    REFERENCE_TIME clockTime();
    // As a member template, its definition must be visible in any source file that instantiates
    // it.
    template <class I> HRESULT firstImplementing(REFIID iid, ComPtr<I>* found);
    HRESULT findStepper(IUnknown* object, LONG multiple, ComPtr<IVideoFrameStep>* found);
    // Receives the ticket and the two event parameters that stepDriver_ passes to its callback.
    void finishStep(uint64_t ticket, LONG_PTR p1, LONG_PTR p2);
    std::string serialize();

    // CCritSec wraps a Win32 critical section, which the same thread may enter again. A helper
    // running under lock_ can therefore call another helper that takes it.
    CCritSec lock_;
    // This is a vector, so removing a member shifts those after it and invalidates pointers and
    // iterators into it. Any walk over members_ that also removes members must account for this.
    std::vector<Member> members_;
    // Starts stopped, the state SetSyncSource requires, so a clock can be set on a new graph
    // before the first Run or Pause.
    FILTER_STATE state_ = State_Stopped;
    // Read it together with clockChosen_. An empty clock_ with clockChosen_ true is the deliberate
    // no-clock graph that SetSyncSource(NULL) selects. An empty clock_ with clockChosen_ false
    // means no choice has been made yet.
    ComPtr<IReferenceClock> clock_;
    bool clockChosen_ = false;       // a clock (or none) was set or picked: keep it
    // Stream time is clock time minus this value. After Run(5,000,000), a sample stamped 0 is due
    // when the clock reads 5,000,000, and one stamped 400,000 is due at 5,400,000.
    REFERENCE_TIME streamStart_ = 0; // reference time of stream time 0
    REFERENCE_TIME pausedAt_ = 0;    // stream time when the graph last paused
    bool dirty_ = false;
    GraphEvents events_;
    // Captures this. Being declared last, it is constructed after and destroyed before every other
    // member, so while it exists lock_, members_, events_ and the rest are all alive for
    // finishStep to use.
    StepDriver stepDriver_{[this](uint64_t t, LONG_PTR p1, LONG_PTR p2) { finishStep(t, p1, p2); }};
};

} // namespace kv::media
