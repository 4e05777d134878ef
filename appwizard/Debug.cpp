#include "Debug.h"
#include "afxwin.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
// Number of assertion reports on screen, minus one: -1 means none. Changed
// only by atomic increment and decrement, as reports may come from any thread.
std::atomic<LONG> g_reportsOnScreen{-1};
constexpr size_t kTraceLimit = 511;
} // namespace

BOOL ReportAssertion(LPCSTR file, int line) {
    char message[600];
    std::snprintf(message, sizeof message, "File %s, Line %d", file ? file : "?", line);
    char output[640];
    std::snprintf(output, sizeof output, "Assertion Failed: %s\n", message);
    OutputDebugStringA(output);

    if (++g_reportsOnScreen > 0) {
        // A report is already up: asking again could recurse without end.
        --g_reportsOnScreen;
        DebugBreak();
        return FALSE;
    }
    HWND owner = GetActiveWindow();
    int answer = MessageBoxA(owner, message, "Assertion Failed!",
                             MB_TASKMODAL | MB_ICONSTOP | MB_ABORTRETRYIGNORE | MB_SETFOREGROUND);
    --g_reportsOnScreen;
    if (answer == IDABORT) std::_Exit(3);
    return answer == IDRETRY;
}

void TraceOutput(LPCSTR format, ...) {
    char text[kTraceLimit + 1];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Too long: reported, and the text goes out cut to the limit.
    if (length < 0 || size_t(length) > kTraceLimit) ReportAssertion(__FILE__, __LINE__);
    std::string line;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pszAppName && *app->m_pszAppName)
        line = std::string(app->m_pszAppName) + ": ";
    line += text;
    OutputDebugStringA(line.c_str());
}
