// The graph's default reference clock: monotonic time in 100 ns units, with
// one-shot and periodic advises signalled from a timer thread.
#pragma once
#include "streams.h"
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace kv::media {

class SystemClock : public CUnknown, public IReferenceClock {
public:
    explicit SystemClock(LPUNKNOWN outer);
    ~SystemClock() override;
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP GetTime(REFERENCE_TIME* pTime) override;
    // Signals the event (a Win32 event handle) once the clock reaches
    // baseTime + streamTime.
    STDMETHODIMP AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent,
                            DWORD_PTR* pdwAdviseCookie) override;
    // Signals the handle at startTime and every periodTime after it.
    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime,
                                HSEMAPHORE hSemaphore, DWORD_PTR* pdwAdviseCookie) override;
    STDMETHODIMP Unadvise(DWORD_PTR dwAdviseCookie) override;

    static REFERENCE_TIME now();

private:
    struct Advise {
        REFERENCE_TIME due;
        REFERENCE_TIME period; // 0: one-shot
        HANDLE handle;
    };
    void timerLoop();
    HRESULT add(REFERENCE_TIME due, REFERENCE_TIME period, DWORD_PTR handle, DWORD_PTR* cookie);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<DWORD_PTR, Advise> advises_;
    DWORD_PTR nextCookie_ = 1;
    bool quit_ = false;
    std::thread timer_;
};

} // namespace kv::media
