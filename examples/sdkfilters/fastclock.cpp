// A reference clock as a filter: a graph that holds it takes its clock (a
// filter's clock is what IFilterGraph::SetDefaultSyncSource picks when no
// renderer offers one). The clock runs FastClockRate times as fast as the
// system's monotonic time, so everything scheduled on it - a renderer
// presenting samples at their times - happens that much sooner: a preview
// in fast motion, and a visible sign of which clock a graph runs on.
//
// The filter has no pins; the clock is a part of it that shares its
// reference count, so the graph's hold on the clock keeps the filter alive.
#include <initguid.h>
#include <streams.h>

#include <chrono>

#include "sdkfilters_ids.h"

namespace {

class CFastClockTime : public CBaseReferenceClock {
public:
    CFastClockTime(LPUNKNOWN pOwner, HRESULT* phr)
        : CBaseReferenceClock(NAME("Example fast clock"), pOwner, phr),
          m_last(std::chrono::steady_clock::now()) {}

    // Each call adds the system time passed since the last one, multiplied.
    REFERENCE_TIME GetPrivateTime() override {
        CAutoLock lock(this);
        const auto now = std::chrono::steady_clock::now();
        const auto passed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_last);
        m_last = now;
        m_rtPrivateTime += passed.count() / 100 * FastClockRate;
        return m_rtPrivateTime;
    }

private:
    std::chrono::steady_clock::time_point m_last;
};

class CFastClock : public CBaseFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        CUnknown* p = new (std::nothrow) CFastClock(pUnk, phr);
        if (!p && phr) *phr = E_OUTOFMEMORY;
        return p;
    }

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IReferenceClock) return m_clock.NonDelegatingQueryInterface(riid, ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return NULL; }

private:
    CFastClock(LPUNKNOWN pUnk, HRESULT* phr)
        : CBaseFilter(NAME("Example fast clock filter"), pUnk, &m_Lock, CLSID_SdkExampleFastClock,
                      phr),
          m_clock(GetOwner(), phr) {}

    CCritSec m_Lock;
    CFastClockTime m_clock;
};

const AMOVIESETUP_FILTER sudClock = {&CLSID_SdkExampleFastClock, L"SDK Example Fast Clock",
                                     MERIT_DO_NOT_USE, 0, NULL};

} // namespace

CFactoryTemplate g_Templates[] = {
    {L"SDK Example Fast Clock", &CLSID_SdkExampleFastClock, CFastClock::CreateInstance, NULL,
     &sudClock},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
