// CBasePin: connection and media-type negotiation.
#include "streams.h"
#include <cstdio>
#include <cwchar>
#include <string>

// The pin owns the copy and frees it in its destructor. A null name or a failed allocation gives
// NULL, which QueryPinInfo and QueryId treat as an empty name.
static WCHAR* CopyName(LPCWSTR pName) {
    if (!pName) return NULL;
    size_t n = std::wcslen(pName) + 1;
    WCHAR* p = new (std::nothrow) WCHAR[n];
    if (p) std::wmemcpy(p, pName, n);
    return p;
}

// The HRESULT is unused. The default segment runs from zero to MAX_TIME at rate 1.0.
CBasePin::CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT*,
                   LPCWSTR pName, PIN_DIRECTION dir)
    : CUnknown(pObjectName, NULL), m_pName(CopyName(pName)), m_Connected(NULL), m_dir(dir),
      m_pLock(pLock), m_bRunTimeError(false), m_bCanReconnectWhenActive(false),
      m_bTryMyTypesFirst(false), m_bFlushing(false), m_pFilter(pFilter), m_pQSink(NULL),
      m_TypeVersion(1), m_tStart(), m_tStop((REFERENCE_TIME)MAX_TIME), m_dRate(1.0) {}

CBasePin::~CBasePin() {
    // A filter deletes its pins while they may still be connected (the graph
    // released it without disconnecting): drop the peer's reference.
    if (m_Connected) m_Connected->Release();
    delete[] m_pName;
}

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IPin) return GetInterface((IPin*)this, ppv);
    if (riid == IID_IQualityControl) return GetInterface((IQualityControl*)this, ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() {
    // The pin keeps no count of its own: every reference is counted on the owning filter, so the
    // pin lives as long as the filter does.
    return m_pFilter->AddRef();
}
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() {
    return m_pFilter->Release();
}

HRESULT CBasePin::CheckDirection(IPin* pPin) {
    PIN_DIRECTION pd;
    HRESULT hr = pPin->QueryDirection(&pd);
    if (FAILED(hr)) return hr;
    // The two pins must point in opposite directions; two inputs or two outputs give
    // VFW_E_INVALID_DIRECTION.
    return pd == m_dir ? VFW_E_INVALID_DIRECTION : NOERROR;
}

STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    CheckPointer(pReceivePin, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    // A pin connects only while stopped, unless m_bCanReconnectWhenActive allows it while active.
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckDirection(pReceivePin);
    if (FAILED(hr)) return hr;
    const CMediaType* ptype = (const CMediaType*)pmt;
    // An empty type counts as partially specified, so a call with no type goes to type
    // enumeration.
    CMediaType any;
    hr = AgreeMediaType(pReceivePin, pmt ? ptype : &any);
    // The failure is logged on the debug channel, and hr is returned unchanged.
    if (FAILED(hr)) ReportConnectFailure(pReceivePin, hr);
    return hr;
}

// Wide names as 8-bit text for the debug channel (non-ASCII becomes '?').
static std::string Narrow(LPCWSTR p) {
    std::string s;
    for (; p && *p; p++)
        s += (*p < 0x80) ? (char)*p : '?';
    return s;
}

// Says on the debug channel which two pins failed to connect and why, so a
// failure inside a graph can be traced to the pin that refused.
void CBasePin::ReportConnectFailure(IPin* pReceivePin, HRESULT hr) {
    PIN_INFO info = {};
    std::string peer = "?", peerFilter = "?";
    // If the peer cannot give its pin info, both peer names stay "?".
    if (SUCCEEDED(pReceivePin->QueryPinInfo(&info))) {
        peer = Narrow(info.achName);
        if (info.pFilter) {
            FILTER_INFO fi = {};
            if (SUCCEEDED(info.pFilter->QueryFilterInfo(&fi))) {
                peerFilter = Narrow(fi.achName);
                // The references that QueryPinInfo and QueryFilterInfo handed out are dropped
                // here.
                if (fi.pGraph) fi.pGraph->Release();
            }
            info.pFilter->Release();
        }
    }
    char text[600];
    // snprintf cuts off text longer than the 600-byte buffer.
    std::snprintf(text, sizeof(text),
                  "Connecting pin '%s' of filter '%s' to pin '%s' of filter '%s' failed: 0x%08X",
                  Narrow(m_pName).c_str(), Narrow(m_pFilter->m_pName).c_str(), peer.c_str(),
                  peerFilter.c_str(), (unsigned)hr);
    DbgLogInfoA(LOG_ERROR, 0, text);
}

// Connecting with one type: our checks, then the receiving pin's, then our
// completion. Anything that fails undoes what was done.
HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt) {
    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr)) {
        // BreakConnect runs even when the checks fail, so a derived pin can undo whatever
        // CheckConnect set up.
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    // Only an exact NOERROR accepts the type; S_FALSE counts as a refusal.
    if (hr == NOERROR) {
        // The peer is recorded and counted before SetMediaType and the peer's ReceiveConnection,
        // so the pin counts as connected during both.
        m_Connected = pReceivePin;
        m_Connected->AddRef();
        hr = SetMediaType(pmt);
        if (SUCCEEDED(hr)) {
            hr = pReceivePin->ReceiveConnection((IPin*)this, pmt);
            if (SUCCEEDED(hr)) {
                hr = CompleteConnect(pReceivePin);
                if (SUCCEEDED(hr)) return hr;
                // The peer has already accepted, so it is disconnected when our CompleteConnect
                // fails.
                pReceivePin->Disconnect();
            }
        }
    } else if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) {
        // Other success codes, E_FAIL and E_INVALIDARG become VFW_E_TYPE_NOT_ACCEPTED; any other
        // error passes through unchanged.
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Every failed path drops the peer reference taken above before BreakConnect.
    if (m_Connected) {
        m_Connected->Release();
        m_Connected = NULL;
    }
    BreakConnect();
    return hr;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum) {
    // Reset makes the walk start at the first type even if the enumerator was used before.
    HRESULT hr = pEnum->Reset();
    if (FAILED(hr)) return hr;
    HRESULT hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (;;) {
        AM_MEDIA_TYPE* pMediaType = NULL;
        ULONG ulMediaCount = 0;
        hr = pEnum->Next(1, &pMediaType, &ulMediaCount);
        // The end of the list, or a failed Next, returns the best failure reason gathered so far.
        if (hr != S_OK || ulMediaCount != 1) return hrFailure;
        CMediaType candidate(*pMediaType);
        // The type is copied into a CMediaType, so the enumerator's allocation can be freed at
        // once.
        DeleteMediaType(pMediaType);
        // With no type every candidate is tried; with a partial type only those matching its
        // specified parts are tried.
        if (pmt == NULL || candidate.MatchesPartial(pmt)) {
            hr = AttemptConnection(pReceivePin, &candidate);
            // For example, a VFW_E_TYPE_NOT_ACCEPTED from one type and then E_OUTOFMEMORY from
            // another leaves E_OUTOFMEMORY; refusals alone leave VFW_E_TYPE_NOT_ACCEPTED.
            if (SUCCEEDED(hr)) return hr;
            // Keep the most telling reason: a refusal beats "none acceptable".
            if (hr != E_FAIL && hr != E_INVALIDARG && hr != VFW_E_TYPE_NOT_ACCEPTED)
                hrFailure = hr;
            else if (hrFailure == VFW_E_NO_ACCEPTABLE_TYPES)
                hrFailure = VFW_E_TYPE_NOT_ACCEPTED;
        }
    }
}

HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt) {
    CheckPointer(pReceivePin, E_POINTER);
    // A fully specified type is tried as it is.
    if (pmt && !pmt->IsPartiallySpecified()) return AttemptConnection(pReceivePin, pmt);

    HRESULT hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int pass = 0; pass < 2; pass++) {
        // With m_bTryMyTypesFirst false, pass 0 gives mine = false, so the peer's types are tried
        // first and ours on pass 1; with it true, the order is reversed.
        bool mine = (pass == 0) == m_bTryMyTypesFirst;
        IEnumMediaTypes* pEnum = NULL;
        HRESULT hr = mine ? EnumMediaTypes(&pEnum) : pReceivePin->EnumMediaTypes(&pEnum);
        // If one side cannot enumerate, that pass is skipped and the other is still tried.
        if (SUCCEEDED(hr) && pEnum) {
            hr = TryMediaTypes(pReceivePin, pmt, pEnum);
            pEnum->Release();
            if (SUCCEEDED(hr)) return NOERROR;
            // A specific reason from either pass replaces the default; when both passes give one,
            // the second pass wins.
            if (hr != VFW_E_NO_ACCEPTABLE_TYPES) hrFailure = hr;
        }
    }
    return hrFailure;
}

// The receiving side takes one given type and runs the same checks as AttemptConnection, with no
// enumeration.
STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
    CheckPointer(pConnector, E_POINTER);
    CheckPointer(pmt, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;

    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    const CMediaType* pcmt = (const CMediaType*)pmt;
    hr = CheckMediaType(pcmt);
    if (hr != NOERROR) {
        BreakConnect();
        // Refusals are mapped to VFW_E_TYPE_NOT_ACCEPTED exactly as in AttemptConnection.
        if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) hr = VFW_E_TYPE_NOT_ACCEPTED;
        return hr;
    }
    m_Connected = pConnector;
    m_Connected->AddRef();
    hr = SetMediaType(pcmt);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(pConnector);
        if (SUCCEEDED(hr)) return NOERROR;
    }
    // Reached when SetMediaType or CompleteConnect fails: the recorded peer is dropped again.
    m_Connected->Release();
    m_Connected = NULL;
    BreakConnect();
    return hr;
}

HRESULT CBasePin::DisconnectInternal() {
    // An unconnected pin returns S_FALSE.
    if (!m_Connected) return S_FALSE;
    HRESULT hr = BreakConnect();
    // If BreakConnect fails, the pin stays connected.
    if (FAILED(hr)) return hr;
    m_Connected->Release();
    m_Connected = NULL;
    return S_OK;
}

STDMETHODIMP CBasePin::Disconnect() {
    CAutoLock cObjectLock(m_pLock);
    // Disconnecting needs a stopped filter even when m_bCanReconnectWhenActive is set.
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pPin) {
    CheckPointer(pPin, E_POINTER);
    // The pointer is read without the lock; NULL is still written out when the pin is not
    // connected.
    IPin* pConnected = m_Connected;
    *pPin = pConnected;
    if (!pConnected) return VFW_E_NOT_CONNECTED;
    pConnected->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    CheckPointer(pmt, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    if (IsConnected()) return CopyMediaType(pmt, &m_mt);
    // When not connected, the caller's structure is left holding an empty type.
    static_cast<CMediaType*>(pmt)->InitMediaType();
    return VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo) {
    CheckPointer(pInfo, E_POINTER);
    pInfo->pFilter = m_pFilter;
    // The caller receives a reference on the filter.
    if (m_pFilter) m_pFilter->AddRef();
    pInfo->achName[0] = L'\0';
    if (m_pName) {
        // A longer name is cut to MAX_PIN_NAME - 1 characters and always terminated.
        std::wcsncpy(pInfo->achName, m_pName, MAX_PIN_NAME - 1);
        pInfo->achName[MAX_PIN_NAME - 1] = L'\0';
    }
    pInfo->dir = m_dir;
    return NOERROR;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) {
    CheckPointer(pPinDir, E_POINTER);
    *pPinDir = m_dir;
    return NOERROR;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id) {
    // The caller gets its own allocated copy; a null name gives an empty string.
    return AMGetWideString(m_pName ? m_pName : L"", Id);
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
    CheckPointer(pmt, E_POINTER);
    HRESULT hr = CheckMediaType((const CMediaType*)pmt);
    // Any success code other than S_OK becomes S_FALSE, and failures pass through.
    return SUCCEEDED(hr) && hr != S_OK ? S_FALSE : hr;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    CheckPointer(ppEnum, E_POINTER);
    *ppEnum = new (std::nothrow) CEnumMediaTypes(this, NULL);
    return *ppEnum ? NOERROR : E_OUTOFMEMORY;
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin**, ULONG*) {
    return E_NOTIMPL;
}
STDMETHODIMP CBasePin::EndOfStream() {
    return S_OK;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    // The segment is stored without taking the lock.
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter*, Quality) {
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc) {
    CAutoLock cObjectLock(m_pLock);
    m_pQSink = piqc; // not counted: the sink outlives the connection
    return NOERROR;
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = m_mt.Set(*pmt);
    // A failure from Set passes through, and every success becomes NOERROR.
    return FAILED(hr) ? hr : NOERROR;
}

HRESULT CBasePin::CheckConnect(IPin* pPin) {
    return CheckDirection(pPin);
}
HRESULT CBasePin::BreakConnect() {
    return NOERROR;
}
HRESULT CBasePin::CompleteConnect(IPin*) {
    return NOERROR;
}
HRESULT CBasePin::GetMediaType(int iPosition, CMediaType*) {
    // The base pin offers no types of its own: a negative index is invalid, and every other index
    // is past the end, so its type list is empty.
    return iPosition < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}
