// A source filter driven by the test: each push() takes a buffer from the
// agreed allocator, fills it and delivers it on the calling thread, so the
// whole downstream path runs before push() returns.
#pragma once
#include <streams.h>

#include <mutex>
#include <vector>

struct PushedSample {
    std::vector<BYTE> data;
    bool timed = true;
    REFERENCE_TIME start = 0, stop = 0;
    bool mediaTimed = false;
    LONGLONG mediaStart = 0, mediaStop = 0;
    bool sync = true, discontinuity = false, preroll = false;
    DWORD streamId = AM_STREAM_MEDIA;
};

class PushSource : public CBaseFilter {
public:
    // Offers exactly `type`; asks for buffers of `bufferSize` bytes.
    PushSource(const CMediaType& type, LONG bufferSize);
    ~PushSource() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    IPin* output();

    HRESULT push(const PushedSample& sample);
    HRESULT endOfStream();
    HRESULT beginFlush();
    HRESULT endFlush();
    HRESULT newSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    // What came back upstream.
    int seekingQueries();
    std::vector<Quality> qualityNotices();

private:
    class Pin;
    friend class Pin;
    CCritSec lock_;
    Pin* pin_;
    std::mutex recordLock_;
    int seekingQueries_ = 0;
    std::vector<Quality> notices_;
};
