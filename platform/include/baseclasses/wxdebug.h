// Debug helpers of the SDK base classes, written to the debugger output
// channel (win32/debug.h), never shown to users.
//
// DbgLog((type, level, format, ...)) writes in every build when the level is
// at or below the one set for the type (0 by default, so level-0 texts show;
// KELVANE_DEBUG_LEVEL or DbgSetModuleLevel raise it). ASSERT and KASSERT
// check only in debug builds (DEBUG or _DEBUG), as the original helpers do;
// EXECUTE_ASSERT always evaluates its expression. A failed assertion or a
// DbgBreak reports itself and carries on: nothing stops the process.
#pragma once
#include "windows.h"

#define NAME(x) TEXT(x)

#define LOG_TIMING 0x01
#define LOG_TRACE 0x02
#define LOG_MEMORY 0x04
#define LOG_LOCKING 0x08
#define LOG_ERROR 0x10
#define LOG_CUSTOM1 0x20
#define LOG_CUSTOM2 0x40
#define LOG_CUSTOM3 0x80
#define LOG_CUSTOM4 0x100
#define LOG_CUSTOM5 0x200

void WINAPI DbgInitialise(HINSTANCE hInst);
void WINAPI DbgTerminate();
// Sets the level of every type in the mask.
void WINAPI DbgSetModuleLevel(DWORD Types, DWORD Level);
// TRUE when a text of that type and level would be written.
BOOL WINAPI DbgCheckModuleLevel(DWORD Type, DWORD Level);
void WINAPI DbgLogInfo(DWORD Type, DWORD Level, LPCTSTR pFormat, ...);
// A finished 8-bit text, whatever TCHAR is (the base classes' own reports).
void WINAPI DbgLogInfoA(DWORD Type, DWORD Level, LPCSTR pText);
void WINAPI DbgAssert(LPCTSTR pCondition, LPCTSTR pFileName, INT iLine);
void WINAPI DbgBreakPoint(LPCTSTR pCondition, LPCTSTR pFileName, INT iLine);

#define DbgLog(_x_) DbgLogInfo _x_
#define DbgBreak(_x_) DbgBreakPoint(TEXT(#_x_), TEXT(__FILE__), __LINE__)
#define NOTE(_x_) DbgLog((LOG_TRACE, 5, TEXT("%s"), TEXT(_x_)))
#define DbgDumpObjectRegister() ((void)0)

#if defined(DEBUG) || defined(_DEBUG)
#define DbgAssertCheck(_x_)                                                                        \
    do {                                                                                           \
        if (!(_x_)) DbgAssert(TEXT(#_x_), TEXT(__FILE__), __LINE__);                               \
    } while (0)
#define EXECUTE_ASSERT(_x_) DbgAssertCheck(_x_)
#else
#define DbgAssertCheck(_x_) ((void)0)
#define EXECUTE_ASSERT(_x_) ((void)(_x_))
#endif
#ifndef ASSERT
#define ASSERT(_x_) DbgAssertCheck(_x_)
#endif
#define KASSERT(_x_) DbgAssertCheck(_x_)

#define ValidateReadPtr(p, cb) ((void)0)
#define ValidateWritePtr(p, cb) ((void)0)
#define ValidateReadWritePtr(p, cb) ((void)0)
#define ValidateStringPtr(p) ((void)0)
#define CheckPointer(p, ret)                                                                       \
    {                                                                                              \
        if ((p) == NULL) return (ret);                                                             \
    }

// Writes the type's GUIDs, sample size and format block size under the label.
struct _AMMediaType;
void WINAPI DisplayType(LPCTSTR label, const struct _AMMediaType* pmtIn);

#include "baseclasses/cdisp.h"
