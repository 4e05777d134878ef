// CAMSchedule: the advise list of a reference clock. Each advise is a time
// and a handle: an event set once (AdviseTime) or a semaphore released
// every period (AdvisePeriodic). Advise(now) fires everything due and tells
// when the next one is; the schedule's event is set whenever a new advise
// becomes the earliest, so the clock's thread can wait again.
#pragma once
#include "baseclasses/combase.h"
#include "baseclasses/wxutil.h"
#include <map>

class CAMSchedule : private CBaseObject {
public:
    explicit CAMSchedule(HANDLE ev);
    virtual ~CAMSchedule();

    DWORD GetAdviseCount();
    // MAX_TIME when there is none.
    REFERENCE_TIME GetNextAdviseTime();
    // time1: when; time2: the period (0 for a one-off). A cookie, 0 on failure.
    DWORD_PTR AddAdvisePacket(const REFERENCE_TIME& time1, const REFERENCE_TIME& time2, HANDLE h,
                              BOOL periodic);
    // S_OK, or S_FALSE for a cookie not (or no longer) scheduled.
    HRESULT Unadvise(DWORD_PTR dwAdviseCookie);
    // Fires what is due at rtTime; returns the next due time (MAX_TIME: none).
    REFERENCE_TIME Advise(const REFERENCE_TIME& rtTime);
    HANDLE GetEvent() const { return m_ev; }

private:
    struct Packet {
        REFERENCE_TIME period; // 0: once
        HANDLE handle;
        DWORD_PTR cookie;
    };
    CCritSec m_Serialize;
    std::multimap<REFERENCE_TIME, Packet> m_list; // by due time
    DWORD_PTR m_nextCookie;
    const HANDLE m_ev;
};
