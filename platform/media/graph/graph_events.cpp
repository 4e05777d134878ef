// The graph's event queue.
#include "graph/graph_events.h"
#include "evcode.h"
#include "vfwmsgs.h"
#include <chrono>

namespace kv::media {

// Manual-reset and initially unsignalled. If creation fails, handle_ stays null and every use of
// it is skipped.
GraphEvents::GraphEvents() : handle_(CreateEventA(NULL, TRUE, FALSE, NULL)) {}

GraphEvents::~GraphEvents() {
    if (handle_) CloseHandle(handle_);
}

// Called with mutex_ held. The window fields are copied under the lock and the lock is released
// only around PostMessageA, then retaken because the caller's unique_lock must own it on return.
void GraphEvents::queue(const Event& e, std::unique_lock<std::mutex>& lock) {
    events_.push_back(e);
    if (handle_) SetEvent(handle_);
    arrived_.notify_all();
    HWND window = window_;
    UINT message = message_;
    LONG_PTR instance = instance_;
    bool post = window && !(flags_ & AM_MEDIAEVENT_NONOTIFY);
    lock.unlock();
    if (post) PostMessageA(window, message, 0, instance);
    lock.lock();
}

// Reports are told apart by p2 in a set, so a repeat from one renderer counts once. With 2
// renderers, reports A, A, B make the set {A, B}, and one EC_COMPLETE with p1 S_OK, p2 0 is
// queued. A count of 0 drops reports.
void GraphEvents::notify(LONG code, LONG_PTR p1, LONG_PTR p2) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (code == EC_COMPLETE && defaultComplete_) {
        // One report per renderer; the application hears of it once all
        // renderers of the run have finished.
        if (completeSent_) return;
        completed_.insert(p2);
        if (renderers_ == 0 || completed_.size() < renderers_) return;
        completeSent_ = true;
        queue({EC_COMPLETE, S_OK, 0}, lock);
        return;
    }
    queue({code, p1, p2}, lock);
}

void GraphEvents::beginRun(size_t renderers) {
    std::lock_guard<std::mutex> lock(mutex_);
    renderers_ = renderers;
    completed_.clear();
    completeSent_ = false;
}

// A count of 0 makes notify drop EC_COMPLETE until the next beginRun.
void GraphEvents::clearCompletion() {
    beginRun(0);
}

// Writes the handle even when it is null, returning E_FAIL then.
HRESULT GraphEvents::getEventHandle(OAEVENT* handle) {
    if (!handle) return E_POINTER;
    *handle = (OAEVENT)handle_;
    return handle_ ? S_OK : E_FAIL;
}

// A negative timeout or INFINITE waits without limit; a timeout returns E_ABORT with the outputs
// zeroed. Events come out in arrival order, and the handle is reset once the queue is empty.
HRESULT GraphEvents::getEvent(LONG* code, LONG_PTR* p1, LONG_PTR* p2, LONG msTimeout) {
    if (!code || !p1 || !p2) return E_POINTER;
    *code = 0;
    *p1 = *p2 = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    auto pending = [this] { return !events_.empty(); };
    if (msTimeout < 0 || (DWORD)msTimeout == INFINITE)
        arrived_.wait(lock, pending);
    else if (!arrived_.wait_for(lock, std::chrono::milliseconds(msTimeout), pending))
        return E_ABORT;
    Event e = events_.front();
    events_.pop_front();
    if (events_.empty() && handle_) ResetEvent(handle_);
    *code = e.code;
    *p1 = e.p1;
    *p2 = e.p2;
    return S_OK;
}

// Only the first EC_COMPLETE, EC_ERRORABORT or EC_USERABORT is removed; other events stay queued
// in order.
HRESULT GraphEvents::waitForCompletion(LONG msTimeout, LONG* code) {
    if (!code) return E_POINTER;
    *code = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    auto finished = [this] {
        for (const Event& e : events_)
            if (e.code == EC_COMPLETE || e.code == EC_ERRORABORT || e.code == EC_USERABORT)
                return true;
        return false;
    };
    if (msTimeout < 0 || (DWORD)msTimeout == INFINITE)
        arrived_.wait(lock, finished);
    else if (!arrived_.wait_for(lock, std::chrono::milliseconds(msTimeout), finished))
        return E_ABORT;
    for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (it->code == EC_COMPLETE || it->code == EC_ERRORABORT || it->code == EC_USERABORT) {
            *code = it->code;
            events_.erase(it);
            break;
        }
    }
    if (events_.empty() && handle_) ResetEvent(handle_);
    return S_OK;
}

// Only EC_COMPLETE has default handling here.
HRESULT GraphEvents::cancelDefaultHandling(LONG code) {
    if (code != EC_COMPLETE) return S_FALSE;
    std::lock_guard<std::mutex> lock(mutex_);
    defaultComplete_ = false;
    return S_OK;
}

HRESULT GraphEvents::restoreDefaultHandling(LONG code) {
    if (code != EC_COMPLETE) return S_FALSE;
    std::lock_guard<std::mutex> lock(mutex_);
    defaultComplete_ = true;
    return S_OK;
}

// Setting a window while events are pending posts one message at once, so
// none of them waits for the next event to be noticed.
HRESULT GraphEvents::setNotifyWindow(OAHWND hwnd, LONG msg, LONG_PTR instance) {
    std::unique_lock<std::mutex> lock(mutex_);
    window_ = (HWND)hwnd;
    message_ = (UINT)msg;
    instance_ = instance;
    bool post = window_ && !events_.empty() && !(flags_ & AM_MEDIAEVENT_NONOTIFY);
    lock.unlock();
    if (post) PostMessageA((HWND)hwnd, (UINT)msg, 0, instance);
    return S_OK;
}

// AM_MEDIAEVENT_NONOTIFY is the only flag accepted; any other bit gives E_INVALIDARG.
HRESULT GraphEvents::setNotifyFlags(LONG flags) {
    if (flags & ~AM_MEDIAEVENT_NONOTIFY) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    flags_ = flags;
    return S_OK;
}

HRESULT GraphEvents::getNotifyFlags(LONG* flags) {
    if (!flags) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *flags = flags_;
    return S_OK;
}

} // namespace kv::media
