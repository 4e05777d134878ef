// Events and worker threads.
#include "streams.h"
#include <chrono>

void CAMEvent::Set() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = true;
    if (m_manual)
        m_cond.notify_all();
    else
        m_cond.notify_one();
}

void CAMEvent::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

BOOL CAMEvent::Wait(DWORD dwTimeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto signalled = [this] { return m_signalled; };
    if (dwTimeout == INFINITE)
        m_cond.wait(lock, signalled);
    else if (!m_cond.wait_for(lock, std::chrono::milliseconds(dwTimeout), signalled))
        return FALSE;
    if (!m_manual) m_signalled = false;
    return TRUE;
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
