// CDisp: a value as text for a debug line, DbgLog((LOG_TRACE, 1,
// TEXT("start %s"), (LPCTSTR)CDisp(rtStart))). The text lives in the
// object, so it lasts to the end of the full expression that made it.
#pragma once
#include "windows.h"

#define CDISP_HEX 0x01
#define CDISP_DEC 0x02

class CRefTime;
struct IPin;
struct IUnknown;
struct _AMMediaType;

class CDisp {
public:
    // 0x plus 16 hex digits, or signed decimal.
    CDisp(LONGLONG ll, int Format = CDISP_HEX);
    // "{xxxxxxxx-...}".
    CDisp(REFCLSID clsid);
    // Three decimals.
    CDisp(double d);
    // "[-][N days ][N hrs ][N mins ]S.mmm sec".
    CDisp(const CRefTime& llTime);
    // The pointer in hex.
    CDisp(const void* p);
    // "Filter(Pin)".
    CDisp(IPin* pPin);
    // A pin or filter by name, anything else by address.
    CDisp(IUnknown* pUnk);
    // Major type, subtype and format type, by name where known.
    CDisp(const struct _AMMediaType* pmt);

    operator LPCTSTR() const { return m_String; }

private:
    void Set(const char* text);
    TCHAR m_String[200];
};
