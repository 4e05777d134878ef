// "Infinite Pin Tee Filter": one input, "Input", and outputs "Output1",
// "Output2", ...; a new unconnected output is offered as soon as the last
// one connects. Every connected output delivers every sample. Each output
// copies the sample into a buffer of its own allocator and hands it to its
// own thread, so a slow branch holds up the others only once all of its
// buffers are in use (its queue), never sooner.
#pragma once
#include <streams.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace kv::filters {

class CInfTee;

class CTeeInputPin final : public CBaseInputPin {
public:
    CTeeInputPin(CInfTee* tee, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

private:
    CInfTee* tee_;
};

class CTeeOutputPin final : public CBaseOutputPin {
public:
    CTeeOutputPin(CInfTee* tee, CCritSec* lock, HRESULT* phr, LPCWSTR name);
    ~CTeeOutputPin() override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CompleteConnect(IPin* pin) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Input thread: copy and queue. Waits while this branch's buffers are all
    // in use; returns at once while flushing or stopping.
    HRESULT enqueue(IMediaSample* sample);
    void enqueueEndOfStream();
    void beginFlush();
    void endFlush();

private:
    void deliveryLoop();
    void stopThread();

    CInfTee* tee_;
    std::mutex queueLock_;
    std::condition_variable queueChanged_;
    std::deque<IMediaSample*> queue_; // null marks the end of the stream
    bool flushing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

class CInfTee final : public CBaseFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CInfTee() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    CTeeInputPin* input() { return input_; }
    // Offers the next output when the last one has just connected.
    void outputConnected(CTeeOutputPin* pin);
    // Snapshot of the connected outputs, for the streaming thread.
    std::vector<CTeeOutputPin*> connectedOutputs();
    CCritSec* receiveLock() { return &receiveLock_; }

private:
    CInfTee(LPUNKNOWN outer, HRESULT* phr);
    CCritSec lock_;
    CCritSec receiveLock_;
    CTeeInputPin* input_ = nullptr;
    // Guards the list only (not the pins), so the streaming thread never
    // takes the filter lock.
    std::mutex outputsLock_;
    std::vector<CTeeOutputPin*> outputs_;
};

} // namespace kv::filters
