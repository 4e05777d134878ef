// CDynamicOutputPin and CAutoUsingOutputPin.
#include "streams.h"

// Both events are manual-reset and start signalled, so the pin begins unblocked and inactive. A
// creation failure is written to phr only while phr still holds success.
CDynamicOutputPin::CDynamicOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                                     HRESULT* phr, LPCWSTR pName)
    : CBaseOutputPin(pObjectName, pFilter, pLock, phr, pName),
      m_hUnblockOutputPinEvent(CreateEventW(NULL, TRUE, TRUE, NULL)),
      m_hNotifyCallerPinBlockedEvent(NULL), m_BlockState(NOT_BLOCKED), m_dwBlockCallerThreadID(0),
      m_dwNumOutstandingOutputPinUsers(0), m_hStopEvent(NULL), m_pGraphConfig(NULL),
      m_hInactiveEvent(CreateEventW(NULL, TRUE, TRUE, NULL)) {
    if ((!m_hUnblockOutputPinEvent || !m_hInactiveEvent) && phr && SUCCEEDED(*phr))
        *phr = E_OUTOFMEMORY;
}

CDynamicOutputPin::~CDynamicOutputPin() {
    if (m_hUnblockOutputPinEvent) CloseHandle(m_hUnblockOutputPinEvent);
    if (m_hInactiveEvent) CloseHandle(m_hInactiveEvent);
}

STDMETHODIMP CDynamicOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IPinFlowControl) return GetInterface((IPinFlowControl*)this, ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

// Stores the pointer and handle as given; no reference is taken here.
void CDynamicOutputPin::SetConfigInfo(IGraphConfig* pGraphConfig, HANDLE hStopEvent) {
    m_pGraphConfig = pGraphConfig;
    m_hStopEvent = hStopEvent;
}

HRESULT CDynamicOutputPin::Active() {
    // While running, the inactive event stays reset. Going inactive sets it, which releases
    // threads waiting in StartUsingOutputPin.
    ResetEvent(m_hInactiveEvent);
    return CBaseOutputPin::Active();
}

HRESULT CDynamicOutputPin::Inactive() {
    SetEvent(m_hInactiveEvent);
    return CBaseOutputPin::Inactive();
}

STDMETHODIMP CDynamicOutputPin::Block(DWORD dwBlockFlags, HANDLE hEvent) {
    // Only the block flag is allowed, and no flag means unblock. With an event the call returns at
    // once and the event is set later; without one the call waits.
    if (dwBlockFlags & ~AM_PIN_FLOW_CONTROL_BLOCK) return E_INVALIDARG;
    if (!(dwBlockFlags & AM_PIN_FLOW_CONTROL_BLOCK)) return UnblockOutputPin();
    return hEvent ? AsynchronousBlockOutputPin(hEvent) : SynchronousBlockOutputPin();
}

BOOL CDynamicOutputPin::WaitUntilUnblockedOrStopped() {
    HANDLE events[3] = {m_hUnblockOutputPinEvent, m_hInactiveEvent, m_hStopEvent};
    DWORD count = m_hStopEvent ? 3 : 2;
    // WaitForMultipleObjects reports the lowest signalled index, so unblocking wins when several
    // events are set. The result is TRUE only in that case; inactivity or the stop event gives
    // FALSE.
    return WaitForMultipleObjects(count, events, FALSE, INFINITE) == WAIT_OBJECT_0;
}

HRESULT CDynamicOutputPin::SynchronousBlockOutputPin() {
    // An auto-reset event private to this call.
    HANDLE blocked = CreateEventW(NULL, FALSE, FALSE, NULL);
    if (!blocked) return E_OUTOFMEMORY;
    // Set once the last user has let go, or when the block is withdrawn.
    HRESULT hr = AsynchronousBlockOutputPin(blocked);
    if (SUCCEEDED(hr)) WaitForSingleObject(blocked, INFINITE);
    CloseHandle(blocked);
    return hr;
}

HRESULT CDynamicOutputPin::AsynchronousBlockOutputPin(HANDLE hNotifyCallerPinBlockedEvent) {
    CAutoLock lock(&m_BlockStateLock);
    // Only one block at a time. A second caller learns whether the block is its own thread's.
    if (m_BlockState != NOT_BLOCKED)
        return m_dwBlockCallerThreadID == GetCurrentThreadId()
                   ? VFW_E_PIN_ALREADY_BLOCKED_ON_THIS_THREAD
                   : VFW_E_PIN_ALREADY_BLOCKED;
    m_dwBlockCallerThreadID = GetCurrentThreadId();
    m_hNotifyCallerPinBlockedEvent = hNotifyCallerPinBlockedEvent;
    // While streaming threads hold the pin, the block stays pending until the last one leaves.
    // Otherwise the pin is blocked now and the caller's event is set at once.
    if (m_dwNumOutstandingOutputPinUsers > 0)
        m_BlockState = PENDING;
    else
        BlockOutputPin();
    return S_OK;
}

// Called with m_BlockStateLock held. Resetting the unblock event makes new StartUsingOutputPin
// callers wait, and clearing the handle makes sure it is set only once.
void CDynamicOutputPin::BlockOutputPin() {
    m_BlockState = BLOCKED;
    ResetEvent(m_hUnblockOutputPinEvent);
    if (m_hNotifyCallerPinBlockedEvent) SetEvent(m_hNotifyCallerPinBlockedEvent);
    m_hNotifyCallerPinBlockedEvent = NULL;
}

HRESULT CDynamicOutputPin::UnblockOutputPin() {
    CAutoLock lock(&m_BlockStateLock);
    // S_FALSE when there is no block to undo.
    if (m_BlockState == NOT_BLOCKED) return S_FALSE;
    // A caller still waiting for a pending block learns that it is over.
    if (m_hNotifyCallerPinBlockedEvent) SetEvent(m_hNotifyCallerPinBlockedEvent);
    ResetBlockState();
    return S_OK;
}

void CDynamicOutputPin::ResetBlockState() {
    m_BlockState = NOT_BLOCKED;
    m_hNotifyCallerPinBlockedEvent = NULL;
    m_dwBlockCallerThreadID = 0;
    // Releases threads waiting in StartUsingOutputPin.
    SetEvent(m_hUnblockOutputPinEvent);
}

HRESULT CDynamicOutputPin::StartUsingOutputPin() {
    CAutoLock lock(&m_BlockStateLock);
    // The lock is dropped while waiting so that UnblockOutputPin can take it. The loop checks
    // again because another block may come in before the lock is retaken, and inactivity or stop
    // gives VFW_E_STATE_CHANGED.
    while (m_BlockState == BLOCKED) {
        m_BlockStateLock.Unlock();
        BOOL unblocked = WaitUntilUnblockedOrStopped();
        m_BlockStateLock.Lock();
        if (!unblocked) return VFW_E_STATE_CHANGED;
    }
    m_dwNumOutstandingOutputPinUsers++;
    return S_OK;
}

void CDynamicOutputPin::StopUsingOutputPin() {
    CAutoLock lock(&m_BlockStateLock);
    ASSERT(m_dwNumOutstandingOutputPinUsers > 0);
    if (m_dwNumOutstandingOutputPinUsers == 0) return;
    // The last user leaving completes a pending block. A count already at zero is ignored in
    // builds without ASSERT.
    if (--m_dwNumOutstandingOutputPinUsers == 0 && m_BlockState == PENDING) BlockOutputPin();
}

bool CDynamicOutputPin::StreamingThreadUsingOutputPin() {
    CAutoLock lock(&m_BlockStateLock);
    return m_dwNumOutstandingOutputPinUsers > 0;
}

HRESULT CDynamicOutputPin::ChangeOutputFormat(const AM_MEDIA_TYPE* pmt,
                                              REFERENCE_TIME tSegmentStart,
                                              REFERENCE_TIME tSegmentStop, double dSegmentRate) {
    CheckPointer(pmt, E_POINTER);
    CMediaType mt(*pmt);
    // The new segment is delivered only after the type change succeeds.
    HRESULT hr = ChangeMediaType(&mt);
    if (FAILED(hr)) return hr;
    return DeliverNewSegment(tSegmentStart, tSegmentStop, dSegmentRate);
}

HRESULT CDynamicOutputPin::ChangeMediaType(const CMediaType* pmt) {
    CheckPointer(pmt, E_POINTER);
    if (!IsConnected()) return VFW_E_NOT_CONNECTED;
    // Only an exact S_OK from QueryAccept sets the type directly; every other answer goes to
    // DynamicReconnect.
    if (GetConnected()->QueryAccept(pmt) == S_OK) return SetMediaType(pmt);
    return DynamicReconnect(pmt);
}

HRESULT CDynamicOutputPin::DynamicReconnect(const CMediaType*) {
    DbgLog((LOG_ERROR, 1,
            TEXT("Dynamic reconnection needs the graph's IGraphConfig, which this graph lacks")));
    // Here it logs and returns E_NOTIMPL, so a type the downstream pin rejects cannot be changed
    // to.
    return E_NOTIMPL;
}

CAutoUsingOutputPin::CAutoUsingOutputPin(CDynamicOutputPin* pOutputPin, HRESULT* phr)
    : m_pOutputPin(NULL) {
    // A failed start leaves m_pOutputPin null, so the destructor does not stop a use it never
    // began. phr receives the result either way.
    HRESULT hr = pOutputPin ? pOutputPin->StartUsingOutputPin() : E_POINTER;
    if (SUCCEEDED(hr)) m_pOutputPin = pOutputPin;
    if (phr) *phr = hr;
}

CAutoUsingOutputPin::~CAutoUsingOutputPin() {
    if (m_pOutputPin) m_pOutputPin->StopUsingOutputPin();
}
