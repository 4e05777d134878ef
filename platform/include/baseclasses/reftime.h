// Reference times (100 ns units) with millisecond conversions.
#pragma once
#include "strmif.h"

const LONGLONG MILLISECONDS = (1000);
const LONGLONG NANOSECONDS = (1000000000);
// 10,000,000 units per second, so UNITS / MILLISECONDS is 10,000 units per millisecond.
const LONGLONG UNITS = (NANOSECONDS / 100);
#define MAX_TIME ((REFERENCE_TIME)0x7FFFFFFFFFFFFFFFLL)
// The cast to LONGLONG comes before the multiply, so a large LONG count cannot overflow; 5 ms
// gives 50,000 units.
#define MILLISECONDS_TO_100NS_UNITS(lMs) (((LONGLONG)(lMs)) * (UNITS / MILLISECONDS))

class CRefTime {
public:
    REFERENCE_TIME m_time;

    CRefTime() : m_time(0) {}
    // A LONG argument is taken as milliseconds, while a REFERENCE_TIME argument is taken as raw
    // 100 ns units.
    CRefTime(LONG msecs) : m_time(MILLISECONDS_TO_100NS_UNITS(msecs)) {}
    CRefTime(REFERENCE_TIME rt) : m_time(rt) {}
    CRefTime(const CRefTime&) = default;
    operator REFERENCE_TIME() const { return m_time; }
    CRefTime& operator=(const CRefTime& rt) = default;
    CRefTime& operator=(const LONGLONG ll) {
        m_time = ll;
        return *this;
    }
    CRefTime& operator+=(const CRefTime& rt) {
        m_time += rt.m_time;
        return *this;
    }
    CRefTime& operator-=(const CRefTime& rt) {
        m_time -= rt.m_time;
        return *this;
    }
    // Integer division truncates toward zero, so 15,999 units reads as 1 ms.
    LONG Millisecs() const { return (LONG)(m_time / (UNITS / MILLISECONDS)); }
    LONGLONG GetUnits() const { return m_time; }
};

// A reference time built from and read as seconds (REFTIME), rounded to
// the nearest 100 ns unit.
class COARefTime : public CRefTime {
public:
    COARefTime() = default;
    COARefTime(CRefTime t) : CRefTime(t) {}
    COARefTime(REFERENCE_TIME t) : CRefTime(t) {}
    // Rounds half away from zero: -0.00000015 s is -1.5 units, less 0.5 gives -2.0, cast to -2.
    COARefTime(REFTIME d) : CRefTime((REFERENCE_TIME)(d * UNITS + (d < 0 ? -0.5 : 0.5))) {}
    COARefTime& operator=(const REFTIME& d) {
        m_time = (REFERENCE_TIME)(d * UNITS + (d < 0 ? -0.5 : 0.5));
        return *this;
    }
    operator REFTIME() const { return (double)m_time / UNITS; }
};
