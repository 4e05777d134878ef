// Process and thread identity, time, and atomic counters.
#include "win32/kernel.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Seconds are scaled to nanoseconds and the nanosecond part is added. GetTickCount and
// QueryPerformanceCounter both read this clock, so they agree.
uint64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + now.tv_nsec;
}

// The caller's LONG is treated as an atomic in place. The volatile qualifier is cast away so
// std::atomic_ref can bind to it, and every Interlocked function goes through this view.
std::atomic_ref<LONG> atomic(LONG volatile* value) {
    return std::atomic_ref<LONG>(*const_cast<LONG*>(value));
}
} // namespace

extern "C" DWORD WINAPI GetCurrentProcessId(void) {
    return static_cast<DWORD>(getpid());
}
extern "C" DWORD WINAPI GetCurrentThreadId(void) {
    return static_cast<DWORD>(syscall(SYS_gettid));
}

extern "C" void WINAPI Sleep(DWORD milliseconds) {
    timespec wait{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000};
    // nanosleep writes the time still remaining back into wait, so an interrupted sleep resumes
    // with the remainder instead of restarting the whole delay.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// Milliseconds since an arbitrary start, wrapping every 49.7 days as on Windows.
extern "C" DWORD WINAPI GetTickCount(void) {
    // The cast to 32 bits keeps only the low bits, so the count wraps after 2^32 milliseconds.
    return static_cast<DWORD>(monotonicNanoseconds() / 1000000u);
}

extern "C" BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return FALSE;
    count->QuadPart = static_cast<LONGLONG>(monotonicNanoseconds());
    return TRUE;
}

extern "C" BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    // The counter counts nanoseconds, so the frequency is 10^9 per second.
    frequency->QuadPart = 1000000000;
    return TRUE;
}

extern "C" LONG WINAPI InterlockedIncrement(LONG volatile* value) {
    return atomic(value).fetch_add(1) + 1;
}
extern "C" LONG WINAPI InterlockedDecrement(LONG volatile* value) {
    return atomic(value).fetch_sub(1) - 1;
}
extern "C" LONG WINAPI InterlockedExchange(LONG volatile* target, LONG value) {
    return atomic(target).exchange(value);
}
extern "C" LONG WINAPI InterlockedExchangeAdd(LONG volatile* target, LONG value) {
    return atomic(target).fetch_add(value);
}
extern "C" LONG WINAPI InterlockedCompareExchange(LONG volatile* target, LONG value,
                                                  LONG comparand) {
    // On a mismatch compare_exchange_strong stores the current value into comparand; on a match
    // comparand already held it. Either way the returned value is the target's value before the
    // call.
    atomic(target).compare_exchange_strong(comparand, value);
    return comparand;
}

extern "C" int WINAPI MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    // The product of two ints always fits in 64 bits. MulDiv(5, 3, 2) computes (15 + 1) / 2 = 8,
    // and MulDiv(-5, 3, 2) computes (-15 - 1) / 2 = -8.
    long long product = static_cast<long long>(a) * b;
    long long half = std::llabs(static_cast<long long>(c)) / 2;
    // Half the divisor away from zero before the truncating division rounds
    // halves away from zero.
    long long result = (product < 0 ? product - half : product + half) / c;
    // A result outside the int range returns -1, the same as division by zero.
    if (result > INT_MAX || result < INT_MIN) return -1;
    return static_cast<int>(result);
}
