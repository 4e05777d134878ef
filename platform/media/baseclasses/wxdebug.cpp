// The base classes' debug texts, written to the debugger output channel.
#include "streams.h"
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

// Bit i of a Type mask selects table[i]; mask bits from 10 up are ignored by every lookup below.
const int TypeCount = 10; // LOG_TIMING .. LOG_CUSTOM5, one bit each

// Levels per type, per module (each module links its own copy). Read once
// from KELVANE_DEBUG_LEVEL, which sets every type.
std::atomic<DWORD>* levels() {
    static std::atomic<DWORD> table[TypeCount];
    // The lambda runs once, on the first call from any thread, because static local initialisation
    // is serialised; every later call sees the loaded table. A value strtoul cannot read gives
    // level 0.
    static const bool loaded = [] {
        const char* env = std::getenv("KELVANE_DEBUG_LEVEL");
        DWORD level = env ? (DWORD)std::strtoul(env, NULL, 10) : 0;
        for (auto& l : table)
            l = level;
        return true;
    }();
    (void)loaded;
    return table;
}

void writeLine(const std::string& text) {
    OutputDebugStringA((text + "\n").c_str());
}

#ifdef UNICODE
// Format strings written for the wide Windows printf family: there %s and %c
// take wide arguments and %hs narrow ones; the C library wants %ls, %lc, %s.
std::wstring toLibraryFormat(const wchar_t* f) {
    std::wstring out;
    while (*f) {
        out += *f;
        // Everything is copied and only conversion specs are rewritten. Example: "%-5s" becomes
        // "%-5ls", "%hs" becomes "%s", and "%%" stays as it is.
        if (*f++ != L'%') continue;
        if (*f == L'%') {
            out += *f++;
            continue;
        }
        // Flags, width and precision are copied unchanged, so the added or removed length letter
        // lands right before the conversion letter.
        while (*f && std::wcschr(L"-+ #0123456789.*", *f))
            out += *f++;
        if (*f == L'h' && (f[1] == L's' || f[1] == L'c')) {
            f++;
            out += *f++;
        } else if (*f == L's' || *f == L'c') {
            out += L'l';
            out += *f++;
        }
    }
    return out;
}

void writeLine(const std::wstring& text) {
    OutputDebugStringW((text + L"\n").c_str());
}
#endif

} // namespace

void WINAPI DbgInitialise(HINSTANCE) {
    levels();
}

void WINAPI DbgTerminate() {}

void WINAPI DbgSetModuleLevel(DWORD Types, DWORD Level) {
    for (int i = 0; i < TypeCount; i++)
        if (Types & (1u << i)) levels()[i] = Level;
}

// True when any type bit in Type has a level of at least Level. Example: with table[1] at 3, Type
// 0x2 passes for Level 2 and fails for Level 4.
BOOL WINAPI DbgCheckModuleLevel(DWORD Type, DWORD Level) {
    for (int i = 0; i < TypeCount; i++)
        if ((Type & (1u << i)) && Level <= levels()[i]) return TRUE;
    return FALSE;
}

void WINAPI DbgLogInfo(DWORD Type, DWORD Level, LPCTSTR pFormat, ...) {
    if (!pFormat || !DbgCheckModuleLevel(Type, Level)) return;
    va_list args;
    va_start(args, pFormat);
#ifdef UNICODE
    wchar_t buffer[1024];
    std::wstring format = toLibraryFormat(pFormat);
    // vswprintf returns a negative value when the text does not fit and may leave the buffer
    // unterminated then, so the last slot is forced to a terminator and the cut text is still
    // written.
    if (std::vswprintf(buffer, 1024, format.c_str(), args) < 0) buffer[1023] = L'\0';
    writeLine(std::wstring(buffer));
#else
    char buffer[1024];
    // vsnprintf cuts the text at 1023 characters and always terminates it.
    std::vsnprintf(buffer, sizeof(buffer), pFormat, args);
    writeLine(std::string(buffer));
#endif
    va_end(args);
}

void WINAPI DbgLogInfoA(DWORD Type, DWORD Level, LPCSTR pText) {
    if (pText && DbgCheckModuleLevel(Type, Level)) writeLine(pText);
}

void WINAPI DbgAssert(LPCTSTR pCondition, LPCTSTR pFileName, INT iLine) {
    // Level 0 passes for any tracked type bit; the assertion is only logged and execution goes on.
    DbgLogInfo(LOG_ERROR, 0, TEXT("Assertion failed: %s at %s(%d)"), pCondition, pFileName, iLine);
}

void WINAPI DbgBreakPoint(LPCTSTR pCondition, LPCTSTR pFileName, INT iLine) {
    DbgLogInfo(LOG_ERROR, 0, TEXT("Break point: %s at %s(%d)"), pCondition, pFileName, iLine);
}

static std::string guidText(const GUID& guid) {
    WCHAR wide[CHARS_IN_GUID];
    StringFromGUID2(guid, wide, CHARS_IN_GUID);
    std::string text;
    // GUID text from StringFromGUID2 is braces, hex digits and hyphens, so narrowing each
    // character by a cast keeps it intact; the loop stops at the terminator that CHARS_IN_GUID
    // counts.
    for (WCHAR c : wide) {
        if (!c) break;
        text += (char)c;
    }
    return text;
}

void WINAPI DisplayType(LPCTSTR label, const AM_MEDIA_TYPE* pmtIn) {
    if (label) DbgLogInfo(LOG_TRACE, 2, TEXT("%s"), label);
    // Checked again so the GUID formatting below is skipped when tracing is off; the label has
    // already passed DbgLogInfo's own check.
    if (!DbgCheckModuleLevel(LOG_TRACE, 2)) return;
    if (!pmtIn) {
        writeLine("  (no media type)");
        return;
    }
    writeLine("  major " + guidText(pmtIn->majortype) + " sub " + guidText(pmtIn->subtype) +
              " format " + guidText(pmtIn->formattype));
    writeLine("  sample size " + std::to_string(pmtIn->lSampleSize) +
              (pmtIn->bFixedSizeSamples ? " fixed" : " variable") + ", format block " +
              std::to_string(pmtIn->cbFormat) + " bytes");
}
