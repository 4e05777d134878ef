// The filter and pin base classes: what a filter author derives from.
//
// Locking: a filter passes its filter lock to CBaseFilter and to its pins;
// connection, state changes and flushing run under it. Streaming (Receive,
// EndOfStream) runs on the upstream thread under a lock the filter keeps
// itself; the filter lock is always taken first.
#pragma once
#include "baseclasses/combase.h"
#include "baseclasses/mtype.h"
#include "baseclasses/reftime.h"
#include "baseclasses/wxutil.h"
#include "baseclasses/dllsetup.h"
#include "control.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
public:
    CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid);
    CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT* phr);
    ~CBaseFilter();

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPersist
    STDMETHODIMP GetClassID(CLSID* pClsID) override;

    // IMediaFilter
    STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;
    // Stop deactivates every connected pin; Pause from stopped activates them;
    // Run pauses first when stopped, then runs the pins.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

    // Stream time: the clock's time less the start time (VFW_E_NO_CLOCK without a clock).
    virtual HRESULT StreamTime(CRefTime& rtStream);
    BOOL IsActive();
    BOOL IsStopped() { return m_State == State_Stopped; }

    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    // Default: the pin whose name equals Id.
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

    // Sends an event to the graph's IMediaEventSink (E_NOTIMPL outside a graph).
    HRESULT NotifyEvent(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);
    IFilterGraph* GetFilterGraph() { return m_pGraph; }
    // Asks the graph to reconnect a pin (after a type change).
    HRESULT ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt);

    virtual LONG GetPinVersion();
    void IncrementPinVersion();

    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int n) = 0;

    // IAMovieSetup
    STDMETHODIMP Register() override;
    STDMETHODIMP Unregister() override;
    virtual LPAMOVIESETUP_FILTER GetSetupData() { return NULL; }

protected:
    // Read on streaming threads (CheckStreaming), changed on the graph's.
    std::atomic<FILTER_STATE> m_State;
    IReferenceClock* m_pClock;
    CRefTime m_tStart;
    CLSID m_clsid;
    CCritSec* m_pLock;
    WCHAR* m_pName;
    IFilterGraph* m_pGraph;   // not reference counted: the graph holds us
    IMediaEventSink* m_pSink; // not reference counted either
    LONG m_PinVersion;

    friend class CBasePin;
};

class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
    CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
             LPCWSTR pName, PIN_DIRECTION dir);
    virtual ~CBasePin();

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // A pin lives as long as its filter: its count is the filter's.
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // IPin
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pPin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override = 0;
    STDMETHODIMP EndFlush() override = 0;
    // Records the segment (m_tStart, m_tStop, m_dRate).
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // IQualityControl: the base passes notices to a sink when one is set.
    STDMETHODIMP Notify(IBaseFilter* pSelf, Quality q) override;
    STDMETHODIMP SetSink(IQualityControl* piqc) override;

    // Hooks for the derived pin.
    virtual HRESULT CheckMediaType(const CMediaType*) = 0;
    virtual HRESULT SetMediaType(const CMediaType* pmt);
    virtual HRESULT CheckConnect(IPin* pPin);
    virtual HRESULT BreakConnect();
    virtual HRESULT CompleteConnect(IPin* pReceivePin);
    // Proposed types, from position 0; VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);
    virtual LONG GetMediaTypeVersion() { return m_TypeVersion; }
    void IncrementTypeVersion() { ++m_TypeVersion; }

    // State changes forwarded by the filter.
    virtual HRESULT Active() { return NOERROR; }
    virtual HRESULT Inactive() { return NOERROR; }
    virtual HRESULT Run(REFERENCE_TIME) { return NOERROR; }

    BOOL IsConnected() const { return m_Connected != NULL; }
    IPin* GetConnected() { return m_Connected; }
    BOOL IsStopped() const { return m_pFilter->m_State == State_Stopped; }
    BOOL IsFlushing() const { return m_bFlushing; }
    CMediaType& CurrentMediaType() { return m_mt; }
    LPWSTR Name() { return m_pName; }
    REFERENCE_TIME CurrentStartTime() const { return m_tStart; }
    REFERENCE_TIME CurrentStopTime() const { return m_tStop; }
    double CurrentRate() const { return m_dRate; }

    BOOL CanReconnectWhenActive() { return m_bCanReconnectWhenActive; }
    void SetReconnectWhenActive(BOOL bCanReconnect) { m_bCanReconnectWhenActive = bCanReconnect; }

protected:
    // Negotiation: tries the receiving pin's types, then this pin's own.
    virtual HRESULT AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt);
    virtual HRESULT AttemptConnection(IPin* pReceivePin, const CMediaType* pmt);
    HRESULT TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum);
    HRESULT DisconnectInternal();
    void ReportConnectFailure(IPin* pReceivePin, HRESULT hr);
    HRESULT CheckDirection(IPin* pPin);

    WCHAR* m_pName;
    IPin* m_Connected;
    PIN_DIRECTION m_dir;
    CCritSec* m_pLock;
    std::atomic<bool> m_bRunTimeError; // set on a streaming thread, read by both
    bool m_bCanReconnectWhenActive;
    bool m_bTryMyTypesFirst;
    std::atomic<bool> m_bFlushing; // set by the graph's thread, read by streaming ones
    CBaseFilter* m_pFilter;
    IQualityControl* m_pQSink;
    LONG m_TypeVersion;
    CMediaType m_mt;
    CRefTime m_tStart;
    CRefTime m_tStop;
    double m_dRate;
};

// Enumerates a filter's pins (the filter stays alive while it exists).
class CEnumPins : public IEnumPins {
public:
    CEnumPins(CBaseFilter* pFilter, CEnumPins* pEnumPins);
    virtual ~CEnumPins();
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cPins) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** ppEnum) override;

private:
    bool AreWeOutOfSync() { return m_pFilter->GetPinVersion() != m_Version; }
    int m_Position;
    int m_PinCount;
    CBaseFilter* m_pFilter;
    LONG m_Version;
    std::atomic<LONG> m_cRef;
};

// Enumerates the types a pin proposes through GetMediaType.
class CEnumMediaTypes : public IEnumMediaTypes {
public:
    CEnumMediaTypes(CBasePin* pPin, CEnumMediaTypes* pEnumMediaTypes);
    virtual ~CEnumMediaTypes();
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cMediaTypes) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes** ppEnum) override;

private:
    bool AreWeOutOfSync() { return m_pPin->GetMediaTypeVersion() != m_Version; }
    int m_Position;
    CBasePin* m_pPin;
    LONG m_Version;
    std::atomic<LONG> m_cRef;
};

class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                   LPCWSTR pName);

    // Negotiates the allocator once the connection stands.
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // Takes the downstream pin's allocator when it offers one, else our own
    // memory allocator; DecideBufferSize sizes it; NotifyAllocator tells the
    // downstream pin.
    virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** pAlloc);
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc,
                                     ALLOCATOR_PROPERTIES* ppropInputRequest) = 0;
    virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);
    virtual HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime, DWORD dwFlags);
    // Delivery to the connected input pin; VFW_E_NOT_CONNECTED without one.
    virtual HRESULT Deliver(IMediaSample*);
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    // Commit and decommit the allocator.
    HRESULT Active() override;
    HRESULT Inactive() override;

    // An output pin receives none of these.
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

protected:
    IMemAllocator* m_pAllocator;
    IMemInputPin* m_pInputPin;
};

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                  LPCWSTR pName);
    virtual ~CBaseInputPin();

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMemInputPin
    // The agreed allocator, or a new memory allocator when none was agreed.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    // The platform checks of every sample: CheckStreaming, then the sample's
    // properties into m_SampleProps; a type change the pin does not accept
    // is a run-time error (VFW_E_INVALIDMEDIATYPE, EC_ERRORABORT).
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, LONG nSamples,
                                 LONG* nSamplesProcessed) override;
    STDMETHODIMP ReceiveCanBlock() override;

    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP Notify(IBaseFilter* pSelf, Quality q) override;

    // Not connected: VFW_E_NOT_CONNECTED; flushing: S_FALSE; stopped:
    // VFW_E_WRONG_STATE; after a run-time error: VFW_E_RUNTIME_ERROR; else S_OK.
    virtual HRESULT CheckStreaming();
    HRESULT PassNotify(Quality& q);

    HRESULT BreakConnect() override;
    HRESULT Inactive() override;
    HRESULT CheckTypeChange(const AM_MEDIA_TYPE* pmt);
    BOOL IsReadOnly() { return m_bReadOnly; }
    BOOL IsFlushing() { return m_bFlushing; }
    AM_SAMPLE2_PROPERTIES* SampleProps() { return &m_SampleProps; }

protected:
    IMemAllocator* m_pAllocator;
    BYTE m_bReadOnly;
    AM_SAMPLE2_PROPERTIES m_SampleProps;
};

// Release the reference QueryFilterInfo / QueryPinInfo returned with the
// structure (and forget it, so a second call does nothing).
inline void QueryFilterInfoReleaseGraph(FILTER_INFO& fi) {
    if (fi.pGraph) fi.pGraph->Release();
    fi.pGraph = NULL;
}
inline void QueryPinInfoReleaseFilter(PIN_INFO& pi) {
    if (pi.pFilter) pi.pFilter->Release();
    pi.pFilter = NULL;
}

// A new memory allocator (CLSID_MemoryAllocator), with a reference.
STDAPI CreateMemoryAllocator(IMemAllocator** ppAllocator);
