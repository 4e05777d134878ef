// What the filters that push samples share (the decoder, the Windows Media
// source, the capture filter): output pins that offer a fixed list of types
// and fill buffers from a callback, and one streaming thread per filter that
// starts when the filter leaves Stopped and is joined on Stop. Stop never
// waits on a blocked downstream filter: it flushes the outputs first, which
// releases any renderer holding a sample.
#pragma once
#include <streams.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kv::filters {

class CPushFilter;

class CPushOutputPin : public CBaseOutputPin {
public:
    // minBufferBytes: buffer size when the type does not fix one.
    CPushOutputPin(CPushFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name,
                   std::vector<CMediaType> offered, LONG buffers, LONG minBufferBytes);

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

    // fill(buffer, capacity) returns the bytes written, or -1 to skip the
    // sample. start and stop are read after fill, so fill may set them (a
    // camera stamps the moment its picture arrived). S_FALSE or a failure
    // means downstream takes no more.
    using Fill = std::function<LONG(BYTE* buffer, LONG capacity)>;
    HRESULT deliver(const Fill& fill, const REFERENCE_TIME& start, const REFERENCE_TIME& stop,
                    bool syncPoint);
    // Copies bytes, split over several samples when they exceed one buffer
    // (audio), with the times spread in proportion.
    HRESULT deliverBytes(const BYTE* data, size_t size, REFERENCE_TIME start, REFERENCE_TIME stop,
                         bool syncPoint);

    const std::vector<CMediaType>& offered() const { return offered_; }
    // Set when downstream refused a sample; the filter stops feeding the pin.
    bool refused = false;
    bool takesSamples() const { return IsConnected() && !refused; }

private:
    std::vector<CMediaType> offered_;
    LONG buffers_;
    LONG minBufferBytes_;
    LONG bufferBytes_ = 0;
};

class CPushFilter : public CBaseFilter {
public:
    CPushFilter(LPCTSTR name, LPUNKNOWN outer, CCritSec* lock, REFCLSID clsid, HRESULT* phr);
    ~CPushFilter() override;

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;

protected:
    // Runs on the streaming thread until it returns or stopping() is true.
    virtual void streamLoop() = 0;
    // Called on the controlling thread when Stop begins: unblock reads.
    virtual void onStopRequested() {}
    // Called after the thread has ended: rewind for the next run.
    virtual void afterStop() {}

    bool stopping() const { return stopping_; }
    // Ends the streaming thread; a derived filter calls it first thing in
    // its destructor, before the members the thread uses are gone.
    void joinStreaming();
    // Live sources produce only while running: waits for Run (true) or
    // Stop (false).
    bool waitUntilRunning();
    bool anyOutputTakes() const;
    // End of stream on every output that still takes samples.
    void deliverEndOfStream();

    std::vector<CPushOutputPin*> outputs_; // owned; deleted with the filter

private:
    void startThread();
    void setRunning(bool running);
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex stateLock_;
    std::condition_variable stateChanged_;
    bool running_ = false; // guarded by stateLock_
};

} // namespace kv::filters
