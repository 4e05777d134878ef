// The graph's event queue: filters post through IMediaEventSink, the
// application takes events with IMediaEvent(Ex). EC_COMPLETE is handled by
// default: it reaches the application once, when every renderer that was
// streaming has reported it. A notify window gets one posted message per
// queued event (through PostMessageA, i.e. the UI layer's window bridge).
#pragma once
#include "control.h"
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

namespace kv::media {

class GraphEvents {
public:
    GraphEvents();
    ~GraphEvents();

    void notify(LONG code, LONG_PTR p1, LONG_PTR p2);
    // Starts counting EC_COMPLETE reports for a run with this many renderers.
    void beginRun(size_t renderers);
    void clearCompletion();

    HRESULT getEventHandle(OAEVENT* handle);
    HRESULT getEvent(LONG* code, LONG_PTR* p1, LONG_PTR* p2, LONG msTimeout);
    HRESULT waitForCompletion(LONG msTimeout, LONG* code);
    HRESULT cancelDefaultHandling(LONG code);
    HRESULT restoreDefaultHandling(LONG code);
    HRESULT setNotifyWindow(OAHWND hwnd, LONG msg, LONG_PTR instance);
    HRESULT setNotifyFlags(LONG flags);
    HRESULT getNotifyFlags(LONG* flags);

private:
    struct Event {
        LONG code;
        LONG_PTR p1, p2;
    };
    void queue(const Event& e, std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Event> events_;
    HANDLE handle_; // manual-reset: signalled while events are pending
    HWND window_ = NULL;
    UINT message_ = 0;
    LONG_PTR instance_ = 0;
    LONG flags_ = 0;
    bool defaultComplete_ = true;
    size_t renderers_ = 0;
    std::set<LONG_PTR> completed_;
    bool completeSent_ = false;
};

} // namespace kv::media
