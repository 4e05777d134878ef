// A sink filter that accepts any video type and records everything that
// reaches its input pin: samples with their properties, and stream events.
#pragma once
#include <streams.h>

#include <mutex>
#include <vector>

struct ReceivedSample {
    const IMediaSample* identity = nullptr; // only for comparing, never dereferenced
    std::vector<BYTE> data;
    HRESULT timeResult = E_FAIL;
    REFERENCE_TIME start = 0, stop = 0;
    HRESULT mediaTimeResult = E_FAIL;
    LONGLONG mediaStart = 0, mediaStop = 0;
    HRESULT sync = E_FAIL, discontinuity = E_FAIL, preroll = E_FAIL;
    DWORD streamId = 0;
    HRESULT typeResult = E_FAIL; // GetMediaType: S_OK when the sample carries a type change
    CMediaType type;
};

struct SegmentEvent {
    REFERENCE_TIME start, stop;
    double rate;
};

class RecordingSink : public CBaseFilter {
public:
    RecordingSink();
    ~RecordingSink() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;
    IPin* input();

    std::vector<ReceivedSample> samples();
    int endOfStreams();
    int beginFlushes();
    int endFlushes();
    std::vector<SegmentEvent> segments();
    // Properties of the allocator the upstream pin settled on.
    ALLOCATOR_PROPERTIES allocatorProperties();
    // Sends a quality notice upstream, as a renderer does.
    HRESULT sendQuality(const Quality& q);
    // Before connecting: offer upstream an allocator whose every buffer asks
    // for this type, as a renderer does to change the format.
    void askForType(const CMediaType& type);

private:
    class Pin;
    friend class Pin;
    CCritSec lock_;
    CCritSec receiveLock_; // a stop waits for the sample being received
    Pin* pin_;
    std::mutex recordLock_;
    std::vector<ReceivedSample> samples_;
    int endOfStreams_ = 0, beginFlushes_ = 0, endFlushes_ = 0;
    std::vector<SegmentEvent> segments_;
};
