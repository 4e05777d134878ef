// CAMSchedule: a reference clock's advise list.
#include "streams.h"

CAMSchedule::CAMSchedule(HANDLE ev) : CBaseObject(NAME("CAMSchedule")), m_nextCookie(1), m_ev(ev) {}

CAMSchedule::~CAMSchedule() = default;

DWORD CAMSchedule::GetAdviseCount() {
    CAutoLock lck(&m_Serialize);
    return (DWORD)m_list.size();
}

REFERENCE_TIME CAMSchedule::GetNextAdviseTime() {
    CAutoLock lck(&m_Serialize);
    // The list is ordered by due time, so its first entry is the earliest advise; with none,
    // MAX_TIME is returned.
    return m_list.empty() ? MAX_TIME : m_list.begin()->first;
}

DWORD_PTR CAMSchedule::AddAdvisePacket(const REFERENCE_TIME& time1, const REFERENCE_TIME& time2,
                                       HANDLE h, BOOL periodic) {
    // Cookies start at 1, so 0 means refusal: a null handle or a periodic advise whose period is
    // not positive.
    if (!h || (periodic && time2 <= 0)) return 0;
    CAutoLock lck(&m_Serialize);
    DWORD_PTR cookie = m_nextCookie++;
    // One-shot advises are stored with period 0, which is how Advise tells the two kinds apart.
    auto it = m_list.insert({time1, {periodic ? time2 : 0, h, cookie}});
    // A new earliest advise: the clock's thread must wait less.
    if (it == m_list.begin()) SetEvent(m_ev);
    return cookie;
}

HRESULT CAMSchedule::Unadvise(DWORD_PTR dwAdviseCookie) {
    CAutoLock lck(&m_Serialize);
    for (auto it = m_list.begin(); it != m_list.end(); ++it) {
        if (it->second.cookie == dwAdviseCookie) {
            m_list.erase(it);
            return S_OK;
        }
    }
    // An unknown cookie is not an error; it gives S_FALSE.
    return S_FALSE;
}

REFERENCE_TIME CAMSchedule::Advise(const REFERENCE_TIME& rtTime) {
    CAutoLock lck(&m_Serialize);
    while (!m_list.empty() && m_list.begin()->first <= rtTime) {
        auto it = m_list.begin();
        REFERENCE_TIME due = it->first;
        Packet p = it->second;
        m_list.erase(it);
        if (p.period == 0) {
            SetEvent(p.handle);
            continue;
        }
        ReleaseSemaphore(p.handle, 1, NULL);
        // A late periodic advise fires once and keeps its phase.
        due += p.period * ((rtTime - due) / p.period + 1);
        m_list.insert({due, p});
    }
    // The caller waits until this time, the next entry's due time, or MAX_TIME when none are left.
    return m_list.empty() ? MAX_TIME : m_list.begin()->first;
}
