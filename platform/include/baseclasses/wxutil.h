// Threading helpers of the SDK base classes: a recursive critical section with
// a scoped lock, an event, and a worker thread with a request/reply channel.
#pragma once
#include "windows.h"
#include <condition_variable>
#include <mutex>
#include <thread>

class CCritSec {
public:
    CCritSec() = default;
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    // Standard lockable names, for std::unique_lock and condition variables.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// The base classes do not track lock owners; the checks always pass.
inline BOOL CritCheckIn(CCritSec*) {
    return TRUE;
}
inline BOOL CritCheckOut(CCritSec*) {
    return TRUE;
}

class CAutoLock {
public:
    explicit CAutoLock(CCritSec* plock) : m_pLock(plock) { m_pLock->Lock(); }
    ~CAutoLock() { m_pLock->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CCritSec* m_pLock;
};

// An event: auto-reset (one waiter released per Set) or manual-reset. It is
// a Win32 event, so it goes wherever a HANDLE is expected (a clock's
// AdviseTime, WaitForSingleObject).
class CAMEvent {
public:
    explicit CAMEvent(BOOL fManualReset = FALSE, HRESULT* phr = NULL);
    ~CAMEvent();
    CAMEvent(const CAMEvent&) = delete;
    CAMEvent& operator=(const CAMEvent&) = delete;
    operator HANDLE() const { return m_hEvent; }
    void Set();
    void Reset();
    // TRUE when signalled within the time-out (milliseconds, INFINITE allowed).
    BOOL Wait(DWORD dwTimeout = INFINITE);
    BOOL Check() { return Wait(0); }

protected:
    HANDLE m_hEvent;
};

// Waits like CAMEvent. Threads here have no window message queue to pump,
// so WaitMsg is a plain wait.
class CAMMsgEvent : public CAMEvent {
public:
    explicit CAMMsgEvent(HRESULT* phr = NULL) : CAMEvent(FALSE, phr) {}
    BOOL WaitMsg(DWORD dwTimeout = INFINITE) { return Wait(dwTimeout); }
};

class CAMManualResetEvent : public CAMEvent {
public:
    explicit CAMManualResetEvent(HRESULT* phr = NULL) : CAMEvent(TRUE, phr) {}
};

// A copy of a wide string in task memory (CoTaskMemFree frees it).
STDAPI AMGetWideString(LPCWSTR psz, LPWSTR* ppszReturn);

// A worker thread that the owner drives with requests: CallWorker posts a
// request and waits for the worker's Reply. The request is an event
// (GetRequestHandle), so a worker can wait for it together with others.
class CAMThread {
public:
    explicit CAMThread(HRESULT* phr = NULL);
    virtual ~CAMThread();
    CAMThread(const CAMThread&) = delete;
    CAMThread& operator=(const CAMThread&) = delete;

    BOOL Create();
    BOOL ThreadExists() const { return m_thread.joinable(); }
    // Waits for the thread to end (the worker must be leaving its loop).
    void Close();

    // Owner side: send a request and wait for the reply. E_FAIL (as a DWORD)
    // without a thread, or when the worker ends without replying.
    DWORD CallWorker(DWORD dwParam);
    // Worker side. GetRequest takes the request; CheckRequest only looks.
    DWORD GetRequest();
    BOOL CheckRequest(DWORD* pParam);
    void Reply(DWORD dw);
    // Set while a request waits to be taken.
    HANDLE GetRequestHandle() const { return m_EventSend; }
    DWORD GetRequestParam() const { return m_dwParam; }

    // Joins the calling thread to COM (multithreaded).
    static HRESULT CoInitializeHelper();

    CCritSec m_AccessLock; // serialises callers of CallWorker
    CCritSec m_WorkerLock;

protected:
    virtual DWORD ThreadProc() = 0;

private:
    CAMEvent m_EventSend;     // manual reset: taken by GetRequest
    CAMEvent m_EventComplete; // the reply
    CAMEvent m_EventEnded;    // manual reset: ThreadProc has returned
    DWORD m_dwParam = 0;
    DWORD m_dwReturnVal = 0;
    std::thread m_thread;
};

// Decimal text of an int; the buffer takes at least 12 characters.
void WINAPI IntToWstr(int i, LPWSTR wstr);
// The int an optional '-' and digits spell, stopping at anything else; a
// value beyond an int stops at INT_MAX / INT_MIN.
int WINAPI WstrToInt(LPCWSTR sz);

#define QzTaskMemAlloc CoTaskMemAlloc
#define QzTaskMemRealloc CoTaskMemRealloc
#define QzTaskMemFree CoTaskMemFree
