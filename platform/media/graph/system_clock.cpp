// The system reference clock.
#include "graph/system_clock.h"
#include <chrono>

namespace kv::media {

SystemClock::SystemClock(LPUNKNOWN outer) : CUnknown(NAME("System clock"), outer) {}

// quit_ is set under the lock so the timer thread cannot miss it between its check and its wait;
// the join then waits for timerLoop to leave.
SystemClock::~SystemClock() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (timer_.joinable()) timer_.join();
}

CUnknown* CALLBACK SystemClock::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    CUnknown* p = new (std::nothrow) SystemClock(outer);
    // On success *phr is left untouched; on allocation failure it gets E_OUTOFMEMORY when a
    // pointer was given.
    if (!p && phr) *phr = E_OUTOFMEMORY;
    return p;
}

STDMETHODIMP SystemClock::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IReferenceClock) return GetInterface((IReferenceClock*)this, ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

REFERENCE_TIME SystemClock::now() {
    using namespace std::chrono;
    // The steady clock's ticks become 100 ns units, so one millisecond reads as 10000; the epoch
    // is the steady clock's own, not the calendar.
    return duration_cast<duration<REFERENCE_TIME, std::ratio<1, 10000000>>>(
               steady_clock::now().time_since_epoch())
        .count();
}

STDMETHODIMP SystemClock::GetTime(REFERENCE_TIME* pTime) {
    CheckPointer(pTime, E_POINTER);
    *pTime = now();
    return S_OK;
}

HRESULT SystemClock::add(REFERENCE_TIME due, REFERENCE_TIME period, DWORD_PTR handle,
                         DWORD_PTR* cookie) {
    CheckPointer(cookie, E_POINTER);
    if (!handle) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    // The timer thread starts with the first advise, under the lock; a failure to start a thread
    // is reported as E_OUTOFMEMORY and nothing is added.
    if (!timer_.joinable()) {
        try {
            timer_ = std::thread([this] { timerLoop(); });
        } catch (const std::system_error&) {
            return E_OUTOFMEMORY;
        }
    }
    *cookie = nextCookie_++;
    advises_[*cookie] = {due, period, (HANDLE)handle};
    // Wakes the timer so it recomputes its wait with the new due time.
    wake_.notify_all();
    return S_OK;
}

STDMETHODIMP SystemClock::AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime,
                                     HEVENT hEvent, DWORD_PTR* pdwAdviseCookie) {
    if (baseTime < 0 || streamTime < 0) return E_INVALIDARG;
    return add(baseTime + streamTime, 0, hEvent, pdwAdviseCookie);
}

STDMETHODIMP SystemClock::AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime,
                                         HSEMAPHORE hSemaphore, DWORD_PTR* pdwAdviseCookie) {
    if (startTime < 0 || periodTime <= 0) return E_INVALIDARG;
    return add(startTime, periodTime, hSemaphore, pdwAdviseCookie);
}

STDMETHODIMP SystemClock::Unadvise(DWORD_PTR dwAdviseCookie) {
    std::lock_guard<std::mutex> lock(mutex_);
    // S_FALSE for a cookie that is unknown, already removed, or a one-shot that has fired.
    return advises_.erase(dwAdviseCookie) ? S_OK : S_FALSE;
}

void SystemClock::timerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        REFERENCE_TIME t = now();
        REFERENCE_TIME next = -1;
        for (auto it = advises_.begin(); it != advises_.end();) {
            Advise& a = it->second;
            if (a.due <= t) {
                SetEvent(a.handle);
                if (a.period == 0) {
                    it = advises_.erase(it);
                    continue;
                }
                // A late periodic advise is signalled once and its next due time moves past now in
                // whole periods: due 100, period 30, t 175 gives 75/30 + 1 = 3 periods, so due
                // becomes 190.
                a.due += a.period * ((t - a.due) / a.period + 1);
            }
            if (next < 0 || a.due < next) next = a.due;
            ++it;
        }
        // With no advises left the thread sleeps until add or the destructor notifies it.
        if (next < 0)
            wake_.wait(lock);
        else
            wake_.wait_for(lock, std::chrono::microseconds((next - t) / 10 + 1));
    }
}

} // namespace kv::media
