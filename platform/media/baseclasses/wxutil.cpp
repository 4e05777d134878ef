// Events and worker threads.
#include "streams.h"
#include <algorithm>
#include <chrono>
#include <climits>
#include <cwchar>

CAMEvent::CAMEvent(BOOL fManualReset, HRESULT* phr)
    : m_hEvent(CreateEventA(NULL, fManualReset, FALSE, NULL)) {
    // Only a success code is overwritten, so an earlier failure in *phr survives; CAMThread's
    // three events share one phr this way.
    if (!m_hEvent && phr && SUCCEEDED(*phr)) *phr = E_OUTOFMEMORY;
}

CAMEvent::~CAMEvent() {
    if (m_hEvent) CloseHandle(m_hEvent);
}

void CAMEvent::Set() {
    SetEvent(m_hEvent);
}

void CAMEvent::Reset() {
    ResetEvent(m_hEvent);
}

BOOL CAMEvent::Wait(DWORD dwTimeout) {
    return WaitForSingleObject(m_hEvent, dwTimeout) == WAIT_OBJECT_0;
}

CAMThread::CAMThread(HRESULT* phr)
    : m_EventSend(TRUE, phr), m_EventComplete(FALSE, phr), m_EventEnded(TRUE, phr) {}

CAMThread::~CAMThread() {
    Close();
}

BOOL CAMThread::Create() {
    CAutoLock lock(&m_AccessLock);
    if (ThreadExists()) return FALSE;
    m_EventEnded.Reset();
    try {
        // m_EventEnded is set when ThreadProc returns, which lets CallWorker stop waiting on a
        // worker that has quit.
        m_thread = std::thread([this] {
            ThreadProc();
            m_EventEnded.Set();
        });
    } catch (const std::system_error&) {
        return FALSE;
    }
    return TRUE;
}

// Blocks until ThreadProc returns; it does not ask the worker to stop.
void CAMThread::Close() {
    if (m_thread.joinable()) m_thread.join();
}

DWORD CAMThread::CallWorker(DWORD dwParam) {
    CAutoLock lock(&m_AccessLock);
    if (!ThreadExists()) return (DWORD)E_FAIL;
    m_dwParam = dwParam;
    m_EventSend.Set();
    // A worker that has left its loop never replies: do not wait for it.
    HANDLE events[2] = {m_EventComplete, m_EventEnded};
    // Index 0 is the worker's Reply. Any other result means the thread ended, and the unanswered
    // request is then withdrawn.
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
        m_EventSend.Reset();
        return (DWORD)E_FAIL;
    }
    return m_dwReturnVal;
}

DWORD CAMThread::GetRequest() {
    // The send event is manual-reset, so it is cleared here by hand; CheckRequest only looks and
    // leaves it set.
    m_EventSend.Wait();
    m_EventSend.Reset();
    return m_dwParam;
}

BOOL CAMThread::CheckRequest(DWORD* pParam) {
    if (!m_EventSend.Check()) return FALSE;
    if (pParam) *pParam = m_dwParam;
    return TRUE;
}

void CAMThread::Reply(DWORD dw) {
    m_dwReturnVal = dw;
    m_EventComplete.Set();
}

HRESULT CAMThread::CoInitializeHelper() {
    return CoInitializeEx(NULL, COINIT_MULTITHREADED);
}

STDAPI AMGetWideString(LPCWSTR psz, LPWSTR* ppszReturn) {
    CheckPointer(ppszReturn, E_POINTER);
    *ppszReturn = NULL;
    CheckPointer(psz, E_POINTER);
    // The count includes the terminator; the caller frees the copy with CoTaskMemFree.
    size_t n = std::wcslen(psz) + 1;
    *ppszReturn = (LPWSTR)CoTaskMemAlloc(n * sizeof(WCHAR));
    if (!*ppszReturn) return E_OUTOFMEMORY;
    std::wmemcpy(*ppszReturn, psz, n);
    return NOERROR;
}

void WINAPI IntToWstr(int i, LPWSTR wstr) {
    // Twelve wide characters hold the longest int, "-2147483648", together with its terminator.
    std::swprintf(wstr, 12, L"%d", i);
}

int WINAPI WstrToInt(LPCWSTR sz) {
    bool negative = *sz == L'-';
    if (negative) sz++;
    long long magnitude = 0;
    for (; *sz >= L'0' && *sz <= L'9'; sz++)
        magnitude = std::min(magnitude * 10 + (*sz - L'0'), 1LL << 31);
    long long value = negative ? -magnitude : magnitude;
    return (int)std::clamp<long long>(value, INT_MIN, INT_MAX);
}
