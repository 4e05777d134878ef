// What the renderers share: one input pin "Input", samples taken on the
// upstream thread, end of stream turned into EC_COMPLETE once the graph
// runs. A paced renderer also holds the first sample while paused and shows
// every later one when the graph clock reaches its start time; samples that
// are late (live sources) are shown at once. Stop, Pause and flushing
// release a waiting sample immediately.
#pragma once
#include <streams.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace kv::filters {

class CRendererFilter;

class CRendererInputPin final : public CBaseInputPin {
public:
    CRendererInputPin(CRendererFilter* renderer, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT CompleteConnect(IPin* pin) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

private:
    CRendererFilter* renderer_;
};

class CRendererFilter : public CBaseFilter {
public:
    CRendererFilter(LPCTSTR name, LPUNKNOWN outer, REFCLSID clsid, bool paced, HRESULT* phr);
    ~CRendererFilter() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;

    // Hooks for the concrete renderer.
    virtual HRESULT checkType(const CMediaType& type) = 0;
    virtual void connected(const CMediaType&) {}
    virtual void disconnected() {}
    // Streaming thread, outside every lock.
    virtual void render(IMediaSample* sample) = 0;

    // Pin side.
    HRESULT receive(IMediaSample* sample);
    void endOfStream();
    void setFlushing(bool flushing);

    LONG framesRendered() const { return framesRendered_; }

protected:
    CCritSec lock_;
    CCritSec receiveLock_;
    CRendererInputPin* input_ = nullptr;

private:
    bool released() const { return flushing_ || state_ == State_Stopped; }

    const bool paced_;
    std::mutex waitLock_;
    std::condition_variable wake_;
    FILTER_STATE state_ = State_Stopped;
    REFERENCE_TIME runStart_ = 0;
    bool flushing_ = false;
    bool endPending_ = false; // end of stream reached while not running
    bool completed_ = false;  // EC_COMPLETE sent for this run
    bool prerolled_ = false;  // a sample was shown in this pause
    std::atomic<LONG> framesRendered_{0};
};

} // namespace kv::filters
