// CDisp: values as debug text.
#include "streams.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

// Builds the braced text form of a GUID and narrows each wide character to a char. The
// 40-character buffer holds the braced form that StringFromGUID2 writes.
std::string narrowGuid(REFGUID guid) {
    WCHAR wide[40];
    StringFromGUID2(guid, wide, 40);
    return std::string(wide, wide + std::wcslen(wide));
}

// A name for the identifiers debug lines mostly show; the GUID otherwise.
std::string typeName(REFGUID guid) {
    // The known identifiers are matched first, by a linear scan of this table. Anything not in the
    // table goes to GetSubtypeNameA. When that answers "UNKNOWN", the raw GUID text is used
    // instead.
    static const struct {
        const GUID* guid;
        const char* name;
    } names[] = {
        {&MEDIATYPE_Video, "Video"},
        {&MEDIATYPE_Audio, "Audio"},
        {&MEDIATYPE_Stream, "Stream"},
        {&FORMAT_VideoInfo, "VideoInfo"},
        {&FORMAT_VideoInfo2, "VideoInfo2"},
        {&FORMAT_WaveFormatEx, "WaveFormatEx"},
        {&FORMAT_None, "None"},
        {&GUID_NULL, "GUID_NULL"},
    };
    for (const auto& n : names)
        if (*n.guid == guid) return n.name;
    const char* subtype = GetSubtypeNameA(&guid);
    return std::strcmp(subtype, "UNKNOWN") != 0 ? subtype : narrowGuid(guid);
}

// Formats a pin as "Filter(Pin)". If the pin has no filter, or the filter's info query fails, the
// result is "(Pin)" with an empty prefix.
std::string pinText(IPin* pPin) {
    PIN_INFO pi;
    if (FAILED(pPin->QueryPinInfo(&pi))) return "(pin)";
    std::string text;
    if (pi.pFilter) {
        FILTER_INFO fi;
        if (SUCCEEDED(pi.pFilter->QueryFilterInfo(&fi))) {
            text.assign(fi.achName, fi.achName + std::wcslen(fi.achName));
            QueryFilterInfoReleaseGraph(fi);
        }
    }
    // QueryPinInfo and QueryFilterInfo hand back counted references (the filter and the graph),
    // which these helpers release. The pin name read afterwards lives inside pi itself, so
    // releasing the filter first does not disturb it.
    QueryPinInfoReleaseFilter(pi);
    return text + "(" + std::string(pi.achName, pi.achName + std::wcslen(pi.achName)) + ")";
}

std::string pointerText(const void* p) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%p", p);
    return text;
}

} // namespace

// Copies narrow text into m_String one character at a time and truncates so the terminator always
// fits. Casting through unsigned char keeps bytes above 127 from sign-extending into TCHAR.
void CDisp::Set(const char* text) {
    size_t i = 0;
    for (; text[i] && i + 1 < sizeof m_String / sizeof m_String[0]; i++)
        m_String[i] = (TCHAR)(unsigned char)text[i];
    m_String[i] = 0;
}

// Any Format other than CDISP_DEC gives hex padded to 16 digits; for example, 255 becomes
// 0x00000000000000FF. A negative value prints as its 64-bit two's-complement pattern.
CDisp::CDisp(LONGLONG ll, int Format) {
    char text[32];
    if (Format == CDISP_DEC)
        std::snprintf(text, sizeof text, "%lld", (long long)ll);
    else
        std::snprintf(text, sizeof text, "0x%016" PRIX64, (uint64_t)ll);
    Set(text);
}

CDisp::CDisp(REFCLSID clsid) {
    Set(narrowGuid(clsid).c_str());
}

CDisp::CDisp(double d) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", d);
    Set(text);
}

// Days, hours and minutes each appear only when their count is nonzero, and seconds always show
// with milliseconds. For example, 90.5 s is 905,000,000 units: the minute step gives "1 mins " and
// leaves 305,000,000, which prints as "30.500 sec".
CDisp::CDisp(const CRefTime& llTime) {
    LONGLONG t = (REFERENCE_TIME)llTime;
    // The magnitude as unsigned, so the most negative time has one too.
    unsigned long long rest = t < 0 ? 0ull - (unsigned long long)t : (unsigned long long)t;
    std::string text = t < 0 ? "-" : "";
    const unsigned long long second = UNITS, minute = 60 * second, hour = 60 * minute,
                             day = 24 * hour;
    struct Part {
        unsigned long long units;
        const char* name;
    };
    for (Part part : {Part{day, "days"}, {hour, "hrs"}, {minute, "mins"}}) {
        if (rest >= part.units) {
            text += std::to_string(rest / part.units) + " " + part.name + " ";
            rest %= part.units;
        }
    }
    char seconds[48];
    // Milliseconds come from the sub-second remainder divided by second/1000. In the example
    // above, 5,000,000 units divided by 10,000 gives 500.
    std::snprintf(seconds, sizeof seconds, "%llu.%03llu sec", rest / second,
                  rest % second / (second / 1000));
    Set((text + seconds).c_str());
}

CDisp::CDisp(const void* p) {
    Set(pointerText(p).c_str());
}

CDisp::CDisp(IPin* pPin) {
    Set(pPin ? pinText(pPin).c_str() : "(null)");
}

// Tries IPin first, then IBaseFilter, and releases each interface it gets after use. Objects that
// are neither, and filters whose info query fails, are shown by address.
CDisp::CDisp(IUnknown* pUnk) {
    if (!pUnk) {
        Set("(null)");
        return;
    }
    IPin* pPin = NULL;
    IBaseFilter* pFilter = NULL;
    if (SUCCEEDED(pUnk->QueryInterface(IID_IPin, (void**)&pPin))) {
        Set(pinText(pPin).c_str());
        pPin->Release();
    } else if (SUCCEEDED(pUnk->QueryInterface(IID_IBaseFilter, (void**)&pFilter))) {
        FILTER_INFO fi;
        if (SUCCEEDED(pFilter->QueryFilterInfo(&fi))) {
            Set(std::string(fi.achName, fi.achName + std::wcslen(fi.achName)).c_str());
            QueryFilterInfoReleaseGraph(fi);
        } else {
            Set(pointerText(pUnk).c_str());
        }
        pFilter->Release();
    } else {
        Set(pointerText(pUnk).c_str());
    }
}

// Shows the major type, subtype and format type separated by spaces, each through typeName.
CDisp::CDisp(const AM_MEDIA_TYPE* pmt) {
    if (!pmt) {
        Set("(no media type)");
        return;
    }
    Set((typeName(pmt->majortype) + " " + typeName(pmt->subtype) + " " + typeName(pmt->formattype))
            .c_str());
}
