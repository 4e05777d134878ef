// Events and worker threads.
#include "streams.h"
#include <chrono>
#include <cwchar>

CAMEvent::CAMEvent(BOOL fManualReset, HRESULT* phr)
    : m_hEvent(CreateEventA(NULL, fManualReset, FALSE, NULL)) {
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

CAMThread::~CAMThread() {
    Close();
}

BOOL CAMThread::Create() {
    CAutoLock lock(&m_AccessLock);
    if (ThreadExists()) return FALSE;
    try {
        m_thread = std::thread([this] { ThreadProc(); });
    } catch (const std::system_error&) {
        return FALSE;
    }
    return TRUE;
}

void CAMThread::Close() {
    if (m_thread.joinable()) m_thread.join();
}

DWORD CAMThread::CallWorker(DWORD dwParam) {
    CAutoLock lock(&m_AccessLock);
    if (!ThreadExists()) return (DWORD)E_FAIL;
    std::unique_lock<std::mutex> guard(m_mutex);
    m_request = dwParam;
    m_hasRequest = true;
    m_hasReply = false;
    m_cond.notify_all();
    m_cond.wait(guard, [this] { return m_hasReply; });
    m_hasReply = false;
    return m_reply;
}

DWORD CAMThread::GetRequest() {
    std::unique_lock<std::mutex> guard(m_mutex);
    m_cond.wait(guard, [this] { return m_hasRequest; });
    m_hasRequest = false;
    return m_request;
}

BOOL CAMThread::CheckRequest(DWORD* pParam) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_hasRequest) return FALSE;
    if (pParam) *pParam = m_request;
    return TRUE;
}

void CAMThread::Reply(DWORD dw) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_reply = dw;
    m_hasReply = true;
    m_cond.notify_all();
}

STDAPI AMGetWideString(LPCWSTR psz, LPWSTR* ppszReturn) {
    CheckPointer(ppszReturn, E_POINTER);
    *ppszReturn = NULL;
    CheckPointer(psz, E_POINTER);
    size_t n = std::wcslen(psz) + 1;
    *ppszReturn = (LPWSTR)CoTaskMemAlloc(n * sizeof(WCHAR));
    if (!*ppszReturn) return E_OUTOFMEMORY;
    std::wmemcpy(*ppszReturn, psz, n);
    return NOERROR;
}
