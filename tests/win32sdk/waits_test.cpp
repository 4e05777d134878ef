// Waiting for events, threads, mutexes and semaphores: any and all, the
// timeout, and the atomicity of a wait for all.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Thread routine whose exit code is the pointer-sized parameter narrowed to DWORD, so a test can
// check the value it passed.
DWORD WINAPI returnParameter(LPVOID parameter) {
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(parameter));
}

// Blocks until the given event is set, then exits with 7, keeping a thread alive for as long as a
// test needs.
DWORD WINAPI waitThenReturn(LPVOID event) {
    WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
    return 7;
}

TEST(Waits, AnyReturnsTheFirstSignalledAndAutoResetIsConsumed) {
    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[] = {manual, automatic};
    // Neither a zero nor a 20 ms timeout sees any signal.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(automatic);
    // Index 1 is the auto-reset event; this successful wait consumes it, so the next wait times
    // out.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(manual);
    SetEvent(automatic);
    // The lowest index wins when several are signalled; manual stays set.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // Only index 0 satisfied these waits, so the automatic event is still set as well.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST(Waits, AllTakesEveryObjectAtOnceOrNone) {
    // first starts signalled and second does not.
    HANDLE first = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    HANDLE second = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[] = {first, second};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), static_cast<DWORD>(WAIT_TIMEOUT));
    // The signalled auto-reset event was not consumed by the failed wait.
    EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    SetEvent(first);
    SetEvent(second);
    // Wait-for-all consumes both auto-reset events together, as the two timeouts below show.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(second, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    HANDLE twice[] = {first, first};
    // The same handle twice in a wait-for-all is refused instead of waited on.
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(first);
    CloseHandle(second);
}

TEST(Waits, ThreadsAreWaitableAndKeepTheirExitCode) {
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    // worker waits on release, so it is still running during the checks that follow.
    HANDLE worker = CreateThread(nullptr, 0, waitThenReturn, release, 0, &id);
    ASSERT_NE(worker, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(worker, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    HANDLE both[] = {worker, release};
    EXPECT_EQ(WaitForSingleObject(worker, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(release);
    // Waits for the thread's end and the manual release event at once; 5000 ms bounds a hang.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(GetExitCodeThread(worker, &code));
    EXPECT_EQ(code, 7u);
    // An ended thread stays signalled.
    EXPECT_EQ(WaitForSingleObject(worker, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(worker);

    HANDLE suspended = CreateThread(nullptr, 0, returnParameter, reinterpret_cast<LPVOID>(3),
                                    CREATE_SUSPENDED, nullptr);
    // A suspended thread does not run, so it cannot end within 30 ms.
    EXPECT_EQ(WaitForSingleObject(suspended, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    // ResumeThread returns the previous suspend count, 1 after CREATE_SUSPENDED, and the thread
    // then runs.
    EXPECT_EQ(ResumeThread(suspended), 1u);
    EXPECT_EQ(WaitForSingleObject(suspended, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(GetExitCodeThread(suspended, &code));
    EXPECT_EQ(code, 3u);
    CloseHandle(suspended);
    CloseHandle(release);
}

TEST(Waits, MutexIsRecursiveForItsOwnerOnly) {
    // Created owned by this thread, so the wait below is a second acquisition by the owner and
    // succeeds at once.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    struct Probe {
        HANDLE mutex;
        DWORD result;
    } probe{mutex, 0};
    // Runs in another thread: tries the mutex without waiting, gives it back if taken, then
    // releases once more, returning 1 on success or the error code; a non-owner's release yields
    // ERROR_NOT_OWNER.
    auto tryTake = [](LPVOID p) -> DWORD {
        auto* probe = static_cast<Probe*>(p);
        probe->result = WaitForSingleObject(probe->mutex, 0);
        if (probe->result == WAIT_OBJECT_0) ReleaseMutex(probe->mutex);
        return ReleaseMutex(probe->mutex) ? 1 : GetLastError();
    };
    HANDLE other = CreateThread(nullptr, 0, tryTake, &probe, 0, nullptr);
    // The wait bounds the thread's run; probe is read only after this.
    WaitForSingleObject(other, 5000);
    DWORD code = 0;
    GetExitCodeThread(other, &code);
    EXPECT_EQ(probe.result, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(code, static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(other);
    // Two releases for two acquisitions free it for everybody.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    // A third release has no acquisition left to undo.
    EXPECT_FALSE(ReleaseMutex(mutex));
    other = CreateThread(nullptr, 0, tryTake, &probe, 0, nullptr);
    WaitForSingleObject(other, 5000);
    // The free mutex is now taken by the other thread.
    EXPECT_EQ(probe.result, static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(other);
    CloseHandle(mutex);
}

TEST(Waits, SemaphoreCountsAndRefusesToOverflow) {
    // Initial count 1, maximum 2.
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 2, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    LONG previous = -1;
    // Adding 2 to 0 reaches the maximum exactly; previous receives 0.
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 0);
    // One more would make 3, past the maximum of 2.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    // An initial count above the maximum is refused at creation.
    EXPECT_EQ(CreateSemaphoreA(nullptr, 3, 2, nullptr), nullptr);
    CloseHandle(semaphore);
}

TEST(Waits, BadArgumentsFail) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE list[] = {event, reinterpret_cast<HANDLE>(0x7ffffffc)};
    // One bad entry fails the whole wait, even though event is valid.
    EXPECT_EQ(WaitForMultipleObjects(2, list, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A count of zero is a parameter error.
    EXPECT_EQ(WaitForMultipleObjects(0, list, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(event);
}

TEST(Waits, TimerEventsFireAndStop) {
    // The callback lambda captures nothing, so that it can convert to a function pointer, and
    // reaches the counter only as a static; the counter is reset because statics outlive the test.
    static std::atomic<int> fired{0};
    fired = 0;
    UINT periodic = timeSetEvent(
        5, 1, [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { ++fired; }, 0, TIME_PERIODIC);
    ASSERT_NE(periodic, 0u);
    while (fired < 3)
        Sleep(1);
    EXPECT_EQ(timeKillEvent(periodic), static_cast<MMRESULT>(TIMERR_NOERROR));
    int after = fired;
    // 30 ms is six periods; no callback may run in that time after the kill.
    Sleep(30);
    EXPECT_EQ(fired, after);
    // A second kill of the same id is rejected as an invalid parameter.
    EXPECT_EQ(timeKillEvent(periodic), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
}

} // namespace
