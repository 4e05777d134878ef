// CBaseReferenceClock: time, advises and the advise thread.
#include "streams.h"
#include <chrono>

// Steady clock time converted to 100 ns units. It never goes backwards, so the difference taken in
// GetPrivateTime is never negative.
static REFERENCE_TIME SystemTime() {
    using namespace std::chrono;
    return duration_cast<duration<REFERENCE_TIME, std::ratio<1, 10000000>>>(
               steady_clock::now().time_since_epoch())
        .count();
}

// When no schedule is passed in, the clock creates and owns one driven by m_evSchedule, and
// deletes it in the destructor.
CBaseReferenceClock::CBaseReferenceClock(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr,
                                         CAMSchedule* pSched)
    : CUnknown(pName, pUnk), m_rtPrivateTime(0), m_rtLastGotTime(0),
      m_rtPrevSystemTime(SystemTime()), m_evSchedule(FALSE, phr), m_pSchedule(pSched),
      m_bOwnSchedule(pSched == NULL), m_bAbort(false) {
    if (m_bOwnSchedule) m_pSchedule = new (std::nothrow) CAMSchedule(m_evSchedule);
    // Only a failed allocation of the clock's own schedule reports E_OUTOFMEMORY. A supplied
    // schedule is never NULL at this point.
    if (!m_pSchedule && phr) *phr = E_OUTOFMEMORY;
}

// The thread starts with the first advise, once the derived clock is fully
// made (its GetPrivateTime is what the thread calls).
HRESULT CBaseReferenceClock::StartThread() {
    CAutoLock lock(this);
    // Holding the lock means two first advises arriving together start only one thread.
    if (m_thread.joinable()) return S_OK;
    try {
        // std::thread throws std::system_error when no thread can be created; that is reported as
        // E_OUTOFMEMORY instead of letting the exception escape.
        m_thread = std::thread([this] { AdviseThread(); });
    } catch (const std::system_error&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

CBaseReferenceClock::~CBaseReferenceClock() {
    if (m_thread.joinable()) {
        // The abort flag is set before the thread is triggered, so the loop exits on waking. The
        // join comes before the schedule is deleted because the thread reads m_pSchedule.
        m_bAbort = true;
        TriggerThread();
        m_thread.join();
    }
    if (m_bOwnSchedule) delete m_pSchedule;
}

STDMETHODIMP CBaseReferenceClock::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IReferenceClock) return GetInterface((IReferenceClock*)this, ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

REFERENCE_TIME CBaseReferenceClock::GetPrivateTime() {
    CAutoLock lock(this);
    REFERENCE_TIME now = SystemTime();
    // Private time advances by the system time elapsed since the last call, so shifts made by
    // SetTimeDelta persist. For example, with the previous reading at 1,000 and now at 1,500,
    // private time grows by 500.
    m_rtPrivateTime += now - m_rtPrevSystemTime;
    m_rtPrevSystemTime = now;
    return m_rtPrivateTime;
}

STDMETHODIMP CBaseReferenceClock::GetTime(REFERENCE_TIME* pTime) {
    CheckPointer(pTime, E_POINTER);
    CAutoLock lock(this);
    REFERENCE_TIME now = GetPrivateTime();
    // The value handed out never drops below the last one. If private time has not moved past it,
    // the old value is returned again with S_FALSE. For example, with 5,000 last handed out and
    // private time now 5,000, the result is 5,000 and S_FALSE.
    HRESULT hr = now > m_rtLastGotTime ? S_OK : S_FALSE;
    if (now > m_rtLastGotTime) m_rtLastGotTime = now;
    *pTime = m_rtLastGotTime;
    return hr;
}

STDMETHODIMP CBaseReferenceClock::AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime,
                                             HEVENT hEvent, DWORD_PTR* pdwAdviseCookie) {
    CheckPointer(pdwAdviseCookie, E_POINTER);
    *pdwAdviseCookie = 0;
    // The due time is base plus stream time. A due time at or below zero, MAX_TIME, a negative
    // part or a missing event is refused before any thread is started.
    const REFERENCE_TIME due = baseTime + streamTime;
    if (due <= 0 || due == MAX_TIME || baseTime < 0 || streamTime < 0 || !hEvent)
        return E_INVALIDARG;
    HRESULT hr = StartThread();
    if (FAILED(hr)) return hr;
    *pdwAdviseCookie = m_pSchedule->AddAdvisePacket(due, 0, (HANDLE)hEvent, FALSE);
    // The schedule returns cookie 0 when it could not add the packet; that is reported as out of
    // memory.
    return *pdwAdviseCookie ? NOERROR : E_OUTOFMEMORY;
}

STDMETHODIMP CBaseReferenceClock::AdvisePeriodic(REFERENCE_TIME StartTime,
                                                 REFERENCE_TIME PeriodTime, HSEMAPHORE hSemaphore,
                                                 DWORD_PTR* pdwAdviseCookie) {
    CheckPointer(pdwAdviseCookie, E_POINTER);
    *pdwAdviseCookie = 0;
    // A period of zero or less would fire endlessly, so it is refused along with a bad start time
    // or a missing semaphore.
    if (StartTime <= 0 || PeriodTime <= 0 || StartTime == MAX_TIME || !hSemaphore)
        return E_INVALIDARG;
    HRESULT hr = StartThread();
    if (FAILED(hr)) return hr;
    *pdwAdviseCookie =
        m_pSchedule->AddAdvisePacket(StartTime, PeriodTime, (HANDLE)hSemaphore, TRUE);
    return *pdwAdviseCookie ? NOERROR : E_OUTOFMEMORY;
}

STDMETHODIMP CBaseReferenceClock::Unadvise(DWORD_PTR dwAdviseCookie) {
    // Removal goes straight to the schedule and needs no running thread.
    return m_pSchedule->Unadvise(dwAdviseCookie);
}

STDMETHODIMP CBaseReferenceClock::SetTimeDelta(const REFERENCE_TIME& TimeDelta) {
    {
        CAutoLock lock(this);
        m_rtPrivateTime += TimeDelta;
        // A clock set back does not hand out an earlier time than before.
        if (TimeDelta < 0 && m_rtLastGotTime > m_rtPrivateTime) m_rtLastGotTime = m_rtPrivateTime;
    }
    // The thread is woken so it recomputes its wait against the shifted private time instead of
    // sleeping on the old due time.
    TriggerThread();
    return NOERROR;
}

// Fires what is due, then sleeps until the next due time in the private
// time; the schedule's event cuts the sleep short. A clock whose time does
// not follow the system's is checked again at least every 10 ms.
void CBaseReferenceClock::AdviseThread() {
    // Ten milliseconds in 100 ns units: UNITS / MILLISECONDS is 10,000 per millisecond, so the
    // slice is 100,000.
    const REFERENCE_TIME slice = 10 * (UNITS / MILLISECONDS);
    while (!m_bAbort) {
        REFERENCE_TIME now = GetPrivateTime();
        // Fires every advise due by now and returns the next due time, or MAX_TIME when none is
        // pending.
        REFERENCE_TIME next = m_pSchedule->Advise(now);
        DWORD wait = INFINITE;
        if (next != MAX_TIME) {
            REFERENCE_TIME ahead = next - now;
            if (ahead > slice) ahead = slice;
            // Truncating to milliseconds could wake before the due time, so one millisecond is
            // added. For example, 25,000 ahead becomes 2 + 1 = 3 ms, and anything over the slice
            // becomes 10 + 1 = 11 ms.
            wait = (DWORD)(ahead / (UNITS / MILLISECONDS)) + 1;
        }
        // With nothing scheduled the wait is INFINITE, and only the schedule's event (new advises,
        // SetTimeDelta, the destructor) wakes the thread.
        WaitForSingleObject(m_pSchedule->GetEvent(), wait);
    }
}
