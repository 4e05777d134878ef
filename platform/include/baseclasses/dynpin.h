// An output pin that can be blocked and change its format while the graph
// runs. The streaming thread brackets its use of the pin with
// StartUsingOutputPin / StopUsingOutputPin (CAutoUsingOutputPin does it for
// a scope); a Block request (IPinFlowControl) takes effect once no thread
// uses the pin, and holds further users until Unblock or the filter stops.
//
// A format change the downstream pin accepts as it stands (QueryAccept)
// happens in place. One that needs a reconnection goes through the graph's
// IGraphConfig, which this platform's graph does not offer: DynamicReconnect
// answers E_NOTIMPL.
#pragma once
#include "baseclasses/amfilter.h"

DEFINE_GUID(IID_IPinFlowControl, 0xC56E9858, 0xDBF3, 0x4F0B, 0x81, 0x19, 0x38, 0x4A, 0xF2, 0x06,
            0x0D, 0xEB);

#define AM_PIN_FLOW_CONTROL_BLOCK 0x00000001

#ifndef VFW_E_PIN_ALREADY_BLOCKED_ON_THIS_THREAD
#define VFW_E_PIN_ALREADY_BLOCKED_ON_THIS_THREAD _HRESULT_TYPEDEF_(0x80040293L)
#endif
#ifndef VFW_E_PIN_ALREADY_BLOCKED
#define VFW_E_PIN_ALREADY_BLOCKED _HRESULT_TYPEDEF_(0x80040294L)
#endif

struct IPinFlowControl : public IUnknown {
    // AM_PIN_FLOW_CONTROL_BLOCK blocks, 0 unblocks. With an event the call
    // returns at once and the event is set when the pin is blocked (or the
    // block is withdrawn first); without one it waits for that.
    STDMETHOD(Block)(DWORD dwBlockFlags, HANDLE hEvent) PURE;
};

struct IGraphConfig;

class CDynamicOutputPin : public CBaseOutputPin, public IPinFlowControl {
public:
    CDynamicOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                      LPCWSTR pName);
    ~CDynamicOutputPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPinFlowControl
    STDMETHODIMP Block(DWORD dwBlockFlags, HANDLE hEvent) override;

    // The graph's configuration (kept, unused here) and an event the filter
    // sets when it stops, which releases threads waiting on a block. Stopping
    // the pin (Inactive) releases them too.
    void SetConfigInfo(IGraphConfig* pGraphConfig, HANDLE hStopEvent);

    HRESULT Active() override;
    HRESULT Inactive() override;

    // Waits while the pin is blocked; VFW_E_STATE_CHANGED if the filter
    // stops meanwhile. Each success needs one StopUsingOutputPin.
    virtual HRESULT StartUsingOutputPin();
    virtual void StopUsingOutputPin();
    virtual bool StreamingThreadUsingOutputPin();

    // A new type, then a new segment with the given times.
    HRESULT ChangeOutputFormat(const AM_MEDIA_TYPE* pmt, REFERENCE_TIME tSegmentStart,
                               REFERENCE_TIME tSegmentStop, double dSegmentRate);
    // In place when the downstream pin accepts the type now (the filter
    // attaches it to its next sample), otherwise by DynamicReconnect.
    HRESULT ChangeMediaType(const CMediaType* pmt);
    HRESULT DynamicReconnect(const CMediaType* pmt);

protected:
    HRESULT SynchronousBlockOutputPin();
    HRESULT AsynchronousBlockOutputPin(HANDLE hNotifyCallerPinBlockedEvent);
    HRESULT UnblockOutputPin();
    void BlockOutputPin(); // with m_BlockStateLock held
    void ResetBlockState();

    enum BLOCK_STATE { NOT_BLOCKED, PENDING, BLOCKED };

    CCritSec m_BlockStateLock;
    HANDLE m_hUnblockOutputPinEvent;       // set while not blocked
    HANDLE m_hNotifyCallerPinBlockedEvent; // the asynchronous blocker's event
    BLOCK_STATE m_BlockState;
    DWORD m_dwBlockCallerThreadID;
    DWORD m_dwNumOutstandingOutputPinUsers;
    HANDLE m_hStopEvent; // the filter's, from SetConfigInfo
    IGraphConfig* m_pGraphConfig;

private:
    // Waits for the pin to be unblocked or stopped; TRUE if unblocked.
    BOOL WaitUntilUnblockedOrStopped();
    HANDLE m_hInactiveEvent; // set while the pin is stopped
};

// Uses the pin for the lifetime of the object; *phr says whether it could.
class CAutoUsingOutputPin {
public:
    CAutoUsingOutputPin(CDynamicOutputPin* pOutputPin, HRESULT* phr);
    ~CAutoUsingOutputPin();
    CAutoUsingOutputPin(const CAutoUsingOutputPin&) = delete;
    CAutoUsingOutputPin& operator=(const CAutoUsingOutputPin&) = delete;

private:
    CDynamicOutputPin* m_pOutputPin;
};
