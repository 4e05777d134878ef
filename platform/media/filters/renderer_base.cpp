/*
 * Connects a DirectShow input pin to a renderer base that concrete renderers complete through
 * checkType, connected, disconnected and render. The pin forwards type checks, connection changes,
 * samples, end of stream and flush edges to the filter. The filter mirrors the graph state into
 * state_ under waitLock_, so the streaming thread can wait on wake_ without holding the filter
 * lock. Stop, Pause, Run and setFlushing each notify wake_ after a change, and that is what
 * releases a sample blocked in receive. An end of stream that arrives while not running is parked
 * in endPending_ and becomes EC_COMPLETE on the next successful Run.
 */
#include "renderer_base.h"

#include <chrono>

namespace kv::filters {

// ---- pin ----

CRendererInputPin::CRendererInputPin(CRendererFilter* renderer, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(NAME("Renderer input"), renderer, lock, phr, L"Input"), renderer_(renderer) {}

HRESULT CRendererInputPin::CheckMediaType(const CMediaType* type) {
    return renderer_->checkType(*type);
}

HRESULT CRendererInputPin::CompleteConnect(IPin* pin) {
    const HRESULT hr = CBaseInputPin::CompleteConnect(pin);
    // connected runs only after the base accepted the connection, so m_mt holds the agreed type.
    if (SUCCEEDED(hr)) renderer_->connected(m_mt);
    return hr;
}

HRESULT CRendererInputPin::BreakConnect() {
    renderer_->disconnected();
    return CBaseInputPin::BreakConnect();
}

STDMETHODIMP CRendererInputPin::Receive(IMediaSample* sample) {
    const HRESULT hr = CBaseInputPin::Receive(sample);
    // A non-S_OK result from the base check, such as S_FALSE while flushing, goes upstream
    // unchanged and the sample is not rendered.
    if (hr != S_OK) return hr;
    return renderer_->receive(sample);
}

STDMETHODIMP CRendererInputPin::EndOfStream() {
    // CheckStreaming fails while flushing or stopped, so an end of stream in those states is
    // refused and never recorded.
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    renderer_->endOfStream();
    return S_OK;
}

STDMETHODIMP CRendererInputPin::BeginFlush() {
    CAutoLock hold(m_pLock);
    // setFlushing notifies wake_, so a receive waiting for Run or for its due time wakes, sees
    // released() and returns S_FALSE.
    renderer_->setFlushing(true);
    return CBaseInputPin::BeginFlush();
}

STDMETHODIMP CRendererInputPin::EndFlush() {
    CAutoLock hold(m_pLock);
    renderer_->setFlushing(false);
    return CBaseInputPin::EndFlush();
}

// ---- filter ----

CRendererFilter::CRendererFilter(LPCTSTR name, LPUNKNOWN outer, REFCLSID clsid, bool paced,
                                 HRESULT* phr)
    : CBaseFilter(name, outer, &lock_, clsid, phr), paced_(paced) {
    // The pin shares lock_ with the filter, so pin methods that take m_pLock serialize with the
    // state changes made by CBaseFilter.
    input_ = new CRendererInputPin(this, &lock_, phr);
}

CRendererFilter::~CRendererFilter() {
    delete input_;
}

CBasePin* CRendererFilter::GetPin(int n) {
    return n == 0 ? input_ : nullptr;
}

// The base class keeps m_State under the filter lock; the streaming side
// waits on a copy under waitLock_, so the two locks are never nested.
STDMETHODIMP CRendererFilter::Stop() {
    const HRESULT hr = CBaseFilter::Stop();
    {
        std::lock_guard<std::mutex> hold(waitLock_);
        state_ = State_Stopped;
        // Clearing the flags keeps an end of stream from the previous session from completing the
        // next run, and lets the next pause preroll again.
        endPending_ = completed_ = prerolled_ = false;
        wake_.notify_all();
    }
    // Wait for a sample in progress so that nothing renders after Stop.
    CAutoLock streaming(&receiveLock_);
    // Acquiring receiveLock_ blocks until the streaming thread leaves receive; the guard is
    // dropped on return.
    return hr;
}

STDMETHODIMP CRendererFilter::Pause() {
    const HRESULT hr = CBaseFilter::Pause();
    std::lock_guard<std::mutex> hold(waitLock_);
    // Going from running to paused marks the pause as prerolled, so receive skips the
    // show-first-sample branch and holds the next sample in the general wait for Run.
    if (state_ == State_Running) prerolled_ = true; // the current picture stays; later samples wait
    if (SUCCEEDED(hr)) state_ = State_Paused;
    wake_.notify_all();
    return hr;
}

STDMETHODIMP CRendererFilter::Run(REFERENCE_TIME start) {
    const HRESULT hr = CBaseFilter::Run(start);
    bool complete = false;
    {
        std::lock_guard<std::mutex> hold(waitLock_);
        if (SUCCEEDED(hr)) {
            state_ = State_Running;
            // runStart_ is the offset receive adds to each sample's start time to get its due
            // clock time.
            runStart_ = start;
        }
        // An end of stream parked during the pause completes here once; completed_ stops a later
        // endOfStream in the same run from sending a second EC_COMPLETE.
        complete = SUCCEEDED(hr) && endPending_ && !completed_;
        if (complete) {
            endPending_ = false;
            completed_ = true;
        }
        wake_.notify_all();
    }
    if (complete)
        NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
    return hr;
}

HRESULT CRendererFilter::receive(IMediaSample* sample) {
    // Held for the whole sample, including waits; Stop takes this lock to wait for it.
    CAutoLock streaming(&receiveLock_);
    if (paced_) {
        std::unique_lock<std::mutex> hold(waitLock_);
        // Paused: show the first sample, then hold the next until Run.
        if (state_ == State_Paused && !prerolled_ && !released()) {
            prerolled_ = true;
            // Unlocked around render, so state changes can proceed while the frame is drawn.
            hold.unlock();
            render(sample);
            ++framesRendered_;
            hold.lock();
            // The preroll sample holds the streaming thread until Run or release; on Run it
            // returns S_OK without rendering again.
            wake_.wait(hold, [this] { return released() || state_ == State_Running; });
            return released() ? S_FALSE : S_OK;
        }
        wake_.wait(hold, [this] { return released() || state_ == State_Running; });
        if (released()) return S_FALSE;
        REFERENCE_TIME start = 0, stop = 0;
        // Without a clock or a time stamp, a sample is rendered as soon as the graph runs.
        if (m_pClock && SUCCEEDED(sample->GetTime(&start, &stop))) {
            for (;;) {
                REFERENCE_TIME now = 0;
                m_pClock->GetTime(&now);
                // Example: runStart_ 10,000,000, start 400,000, now 10,300,000 gives due 100,000
                // (10 ms in 100 ns units); due at or below zero means late, so it renders at once.
                const REFERENCE_TIME due = runStart_ + start - now;
                if (due <= 0) break;
                // Dividing by 10 turns 100 ns units into microseconds; a notify can end the wait
                // early, so the loop re-reads the clock and recomputes.
                wake_.wait_for(hold, std::chrono::microseconds(due / 10));
                if (released()) return S_FALSE;
                // If paused meanwhile, wait for the next Run; due is then recomputed against the
                // new runStart_.
                if (state_ != State_Running)
                    wake_.wait(hold, [this] { return released() || state_ == State_Running; });
                if (released()) return S_FALSE;
            }
        }
    } else {
        std::lock_guard<std::mutex> hold(waitLock_);
        // An unpaced renderer never waits; it only drops samples while flushing or stopped.
        if (released()) return S_FALSE;
    }
    render(sample);
    ++framesRendered_;
    return S_OK;
}

void CRendererFilter::endOfStream() {
    bool complete = false;
    {
        std::lock_guard<std::mutex> hold(waitLock_);
        // Ignored while flushing, or once EC_COMPLETE has been sent for this run.
        if (flushing_ || completed_) return;
        if (state_ == State_Running) {
            completed_ = complete = true;
        } else {
            endPending_ = true;
        }
    }
    if (complete)
        NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

void CRendererFilter::setFlushing(bool flushing) {
    std::lock_guard<std::mutex> hold(waitLock_);
    flushing_ = flushing;
    // Ending a flush also forgets any end of stream, so a fresh one after the flush can complete
    // again.
    if (!flushing) endPending_ = completed_ = false;
    wake_.notify_all();
}

} // namespace kv::filters
