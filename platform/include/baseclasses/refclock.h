// CBaseReferenceClock: IReferenceClock over a private time a derived clock
// supplies (GetPrivateTime; by default the system's monotonic time). The
// clock never runs backwards: GetTime returns the largest time handed out
// so far. Advises live in a CAMSchedule served by the clock's own thread
// (started by the first advise), which wakes at the next due time or when an earlier advise
// arrives. A clock driven from outside (a device, a test) calls TriggerThread when its time has
// moved.
#pragma once
#include "baseclasses/combase.h"
#include "baseclasses/schedule.h"
#include "baseclasses/wxutil.h"
#include <thread>

class CBaseReferenceClock : public CUnknown, public IReferenceClock, public CCritSec {
public:
    CBaseReferenceClock(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, CAMSchedule* pSched = 0);
    ~CBaseReferenceClock();

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // S_OK, or S_FALSE when the time has not moved since the last call.
    STDMETHODIMP GetTime(REFERENCE_TIME* pTime) override;
    // E_INVALIDARG for a time at or below zero, or MAX_TIME.
    STDMETHODIMP AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent,
                            DWORD_PTR* pdwAdviseCookie) override;
    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME StartTime, REFERENCE_TIME PeriodTime,
                                HSEMAPHORE hSemaphore, DWORD_PTR* pdwAdviseCookie) override;
    STDMETHODIMP Unadvise(DWORD_PTR dwAdviseCookie) override;

    virtual REFERENCE_TIME GetPrivateTime();
    // Moves the private time (forwards or back); advises see it at once.
    STDMETHODIMP SetTimeDelta(const REFERENCE_TIME& TimeDelta);
    CAMSchedule* GetSchedule() const { return m_pSchedule; }

protected:
    void TriggerThread() { SetEvent(m_pSchedule->GetEvent()); }

    REFERENCE_TIME m_rtPrivateTime;
    REFERENCE_TIME m_rtLastGotTime;
    REFERENCE_TIME m_rtPrevSystemTime; // system time at the last GetPrivateTime

private:
    HRESULT StartThread();
    void AdviseThread();
    CAMEvent m_evSchedule; // the default schedule's event
    CAMSchedule* m_pSchedule;
    bool m_bOwnSchedule;
    std::atomic<bool> m_bAbort;
    std::thread m_thread;
};
