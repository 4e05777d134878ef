// The debugger output channel. Texts go to an in-process sink (tests) and, when
// the developer asks for it with KELVANE_DEBUG_OUTPUT, to a file ("-" means
// standard error). Nothing is ever written where a user would see it.
#include "text_codec.h"
#include "win32/debug.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {
std::mutex sinkLock;
KvDebugSink sink = nullptr;
void* sinkContext = nullptr;

// Opened once per process; appends are single write() calls, so texts from
// several processes sharing one file never interleave inside a text.
int developerFd() {
    static const int fd = [] {
        const char* target = std::getenv("KELVANE_DEBUG_OUTPUT");
        if (!target || !*target) return -1;
        if (std::strcmp(target, "-") == 0) return STDERR_FILENO;
        return ::open(target, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }();
    return fd;
}
} // namespace

extern "C" void WINAPI OutputDebugStringA(LPCSTR text) {
    if (!text) return;
    KvDebugSink current;
    void* context;
    {
        std::lock_guard guard(sinkLock);
        current = sink;
        context = sinkContext;
    }
    // Called outside the lock so a sink may itself write debug text.
    if (current) current(text, context);
    if (int fd = developerFd(); fd >= 0) {
        ssize_t ignored = ::write(fd, text, std::strlen(text));
        (void)ignored;
    }
}

extern "C" void WINAPI OutputDebugStringW(LPCWSTR text) {
    if (!text) return;
    OutputDebugStringA(kvwin32::wideToAnsi(text).c_str());
}

extern "C" void KvSetDebugSink(KvDebugSink newSink, void* context) {
    std::lock_guard guard(sinkLock);
    sink = newSink;
    sinkContext = context;
}

extern "C" BOOL WINAPI IsDebuggerPresent(void) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    return FALSE;
}

// As on Windows, a breakpoint without a debugger ends the process.
extern "C" void WINAPI DebugBreak(void) {
    std::raise(SIGTRAP);
}
