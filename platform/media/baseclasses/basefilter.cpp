// CBaseFilter: state, clock, graph membership and pin enumeration.
#include "streams.h"
#include <cwchar>

// There is no clock until SetSyncSource gives one, and m_PinVersion starts at 1.
CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid)
    : CUnknown(pName, pUnk), m_State(State_Stopped), m_pClock(NULL), m_clsid(clsid), m_pLock(pLock),
      m_pName(NULL), m_pGraph(NULL), m_pSink(NULL), m_PinVersion(1) {}

// The HRESULT is ignored, since construction here cannot fail.
CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT*)
    : CBaseFilter(pName, pUnk, pLock, clsid) {}

// Frees the name copied in JoinFilterGraph and drops the reference that SetSyncSource took.
CBaseFilter::~CBaseFilter() {
    delete[] m_pName;
    if (m_pClock) m_pClock->Release();
}

// Any interface not listed falls through to CUnknown.
STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IBaseFilter) return GetInterface((IBaseFilter*)this, ppv);
    if (riid == IID_IMediaFilter) return GetInterface((IMediaFilter*)this, ppv);
    if (riid == IID_IPersist) return GetInterface((IPersist*)this, ppv);
    if (riid == IID_IAMovieSetup) return GetInterface((IAMovieSetup*)this, ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID) {
    CheckPointer(pClsID, E_POINTER);
    *pClsID = m_clsid;
    return NOERROR;
}

STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* State) {
    CheckPointer(State, E_POINTER);
    *State = m_State;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock) {
    CAutoLock cObjectLock(m_pLock);
    // The AddRef comes before the Release, so setting the same clock again never drops its count
    // to zero in between.
    if (pClock) pClock->AddRef();
    if (m_pClock) m_pClock->Release();
    m_pClock = pClock;
    return NOERROR;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock) {
    CheckPointer(pClock, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    // The caller gets its own reference; with no clock the result is NULL and NOERROR.
    if (m_pClock) m_pClock->AddRef();
    *pClock = m_pClock;
    return NOERROR;
}

STDMETHODIMP CBaseFilter::Stop() {
    CAutoLock cObjectLock(m_pLock);
    HRESULT hr = NOERROR;
    // A filter that is already stopped leaves its pins untouched, and unconnected pins are
    // skipped.
    if (m_State != State_Stopped) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin && pPin->IsConnected()) {
                HRESULT hrTmp = pPin->Inactive();
                // The first failure is kept while every other pin is still made inactive, and the
                // state becomes stopped whatever happens.
                if (FAILED(hrTmp) && SUCCEEDED(hr)) hr = hrTmp;
            }
        }
    }
    m_State = State_Stopped;
    return hr;
}

STDMETHODIMP CBaseFilter::Pause() {
    CAutoLock cObjectLock(m_pLock);
    // From running, Pause only changes the state; pins are activated only on the way out of
    // stopped.
    if (m_State == State_Stopped) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin && pPin->IsConnected()) {
                HRESULT hr = pPin->Active();
                if (FAILED(hr)) {
                    // The filter stays stopped, and Stop passes over a stopped
                    // filter: stop the pins started so far here.
                    while (c-- > 0) {
                        // Walks back over the lower indices, that is the pins already activated.
                        pPin = GetPin(c);
                        if (pPin && pPin->IsConnected()) pPin->Inactive();
                    }
                    return hr;
                }
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart) {
    CAutoLock cObjectLock(m_pLock);
    // The start time is stored before any step that can fail, so StreamTime uses it even if Run
    // returns an error.
    m_tStart = tStart;
    if (m_State == State_Stopped) {
        // Pause takes the same lock again, which a critical section allows on the thread that
        // holds it.
        HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    if (m_State != State_Running) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin && pPin->IsConnected()) {
                HRESULT hr = pPin->Run(tStart);
                // Returns at the first pin that fails; m_State then stays paused while earlier
                // pins have already been run.
                if (FAILED(hr)) return hr;
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

HRESULT CBaseFilter::StreamTime(CRefTime& rtStream) {
    if (m_pClock == NULL) return VFW_E_NO_CLOCK;
    REFERENCE_TIME now;
    HRESULT hr = m_pClock->GetTime(&now);
    if (FAILED(hr)) return hr;
    // Stream time is clock time less the start: with the clock at 5,000,000 and a start of
    // 2,000,000 it is 3,000,000, in 100-ns units. No lock is taken.
    rtStream = now - m_tStart.m_time;
    return S_OK;
}

BOOL CBaseFilter::IsActive() {
    CAutoLock cObjectLock(m_pLock);
    return m_State == State_Paused || m_State == State_Running;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum) {
    CheckPointer(ppEnum, E_POINTER);
    *ppEnum = new (std::nothrow) CEnumPins(this, NULL);
    return *ppEnum ? NOERROR : E_OUTOFMEMORY;
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    CheckPointer(ppPin, E_POINTER);
    CheckPointer(Id, E_POINTER);
    CAutoLock lck(m_pLock);
    int iCount = GetPinCount();
    for (int i = 0; i < iCount; i++) {
        CBasePin* pPin = GetPin(i);
        // Names are compared exactly, case included; the first match wins and gets a reference for
        // the caller.
        if (pPin && std::wcscmp(pPin->Name(), Id) == 0) {
            *ppPin = pPin;
            pPin->AddRef();
            return S_OK;
        }
    }
    *ppPin = NULL;
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
    CheckPointer(pInfo, E_POINTER);
    pInfo->achName[0] = L'\0';
    if (m_pName) {
        // A longer name is cut to MAX_FILTER_NAME - 1 characters and always terminated.
        std::wcsncpy(pInfo->achName, m_pName, MAX_FILTER_NAME - 1);
        pInfo->achName[MAX_FILTER_NAME - 1] = L'\0';
    }
    pInfo->pGraph = m_pGraph;
    // The caller receives a reference on the graph, which it must release.
    if (m_pGraph) m_pGraph->AddRef();
    return NOERROR;
}

// The graph does not hold a reference from us (it holds one on us); the event
// sink is the graph's own IMediaEventSink, likewise not counted.
STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
    CAutoLock cObjectLock(m_pLock);
    m_pGraph = pGraph;
    if (m_pGraph) {
        IMediaEventSink* sink = NULL;
        if (SUCCEEDED(m_pGraph->QueryInterface(IID_IMediaEventSink, (void**)&sink))) {
            // The QueryInterface reference is dropped at once; the pointer is kept only as long as
            // the graph stays joined.
            m_pSink = sink;
            sink->Release();
        }
    } else {
        // Leaving the graph clears the sink, so NotifyEvent then returns E_NOTIMPL.
        m_pSink = NULL;
    }
    // The old name is freed first; if the new copy cannot be allocated the name stays NULL while
    // the graph and sink are already set.
    delete[] m_pName;
    m_pName = NULL;
    if (pName) {
        size_t n = std::wcslen(pName) + 1;
        m_pName = new (std::nothrow) WCHAR[n];
        if (!m_pName) return E_OUTOFMEMORY;
        std::wmemcpy(m_pName, pName, n);
    }
    return NOERROR;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR*) {
    return E_NOTIMPL;
}

HRESULT CBaseFilter::NotifyEvent(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    // The sink pointer is read once, so the check and the call use the same value.
    IMediaEventSink* pSink = m_pSink;
    if (!pSink) return E_NOTIMPL;
    // The event's filter parameter is ours when the sender leaves it empty.
    if (EventCode == EC_COMPLETE && EventParam2 == 0) EventParam2 = (LONG_PTR)(IBaseFilter*)this;
    return pSink->Notify(EventCode, EventParam1, EventParam2);
}

HRESULT CBaseFilter::ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt) {
    if (!m_pGraph) return E_NOINTERFACE;
    IFilterGraph2* pGraph2 = NULL;
    // With IFilterGraph2 the requested type is passed on; otherwise Reconnect is used and pmt is
    // ignored.
    if (SUCCEEDED(m_pGraph->QueryInterface(IID_IFilterGraph2, (void**)&pGraph2))) {
        HRESULT hr = pGraph2->ReconnectEx(pPin, pmt);
        pGraph2->Release();
        return hr;
    }
    return m_pGraph->Reconnect(pPin);
}

LONG CBaseFilter::GetPinVersion() {
    // The version starts at 1, and in this code only IncrementPinVersion changes it.
    return m_PinVersion;
}
void CBaseFilter::IncrementPinVersion() {
    ++m_PinVersion;
}

// IAMovieSetup: register or unregister this filter's setup data with the mapper.
static HRESULT SetupThroughMapper(LPAMOVIESETUP_FILTER psetupdata, BOOL bRegister) {
    // With no setup data nothing is created and S_FALSE is returned.
    if (!psetupdata) return S_FALSE;
    IFilterMapper2* pMapper = NULL;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, NULL, CLSCTX_INPROC_SERVER,
                                  IID_IFilterMapper2, (void**)&pMapper);
    if (FAILED(hr)) return hr;
    hr = AMovieSetupRegisterFilter2(psetupdata, pMapper, bRegister);
    // The mapper is released whether registration succeeded or not.
    pMapper->Release();
    return hr;
}

STDMETHODIMP CBaseFilter::Register() {
    return SetupThroughMapper(GetSetupData(), TRUE);
}
STDMETHODIMP CBaseFilter::Unregister() {
    return SetupThroughMapper(GetSetupData(), FALSE);
}
