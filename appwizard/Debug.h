// Assertion and trace support of the application wizard module.
#pragma once
#include "windows.h"

// Reports a failed assertion at `file`:`line` on the debugger output channel
// and in a task-modal "Assertion Failed!" message box with Abort, Retry and
// Ignore. Abort ends the process; Retry returns TRUE (the caller breaks into
// the debugger); Ignore returns FALSE. While another report is on screen it
// breaks into the debugger at once and returns FALSE.
BOOL ReportAssertion(LPCSTR file, int line);

// printf-style text to the debugger output channel, at most 511 characters
// (a longer text is reported as an assertion, without a break), prefixed
// with the running application's name and ": " when there is one.
void TraceOutput(LPCSTR format, ...)
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Checks an assumption of the wizard; a failure is reported and, on Retry,
// breaks into the debugger.
#define LW_ASSERT(expression)                                                                      \
    do {                                                                                           \
        if (!(expression) && ReportAssertion(__FILE__, __LINE__)) DebugBreak();                    \
    } while (0)
