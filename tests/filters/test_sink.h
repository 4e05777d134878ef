// A sink filter for tests: takes uncompressed RGB video (or anything, when
// asked), records every sample's times and the first and last memory rows,
// and counts end-of-stream notices.
#pragma once
#include <streams.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace kvfilters {

struct SampleRecord {
    REFERENCE_TIME start = 0, stop = 0;
    bool timed = false;
    long bytes = 0;
    std::vector<BYTE> firstRow, lastRow; // memory rows 0 and height-1
};

class TestSink final : public CBaseFilter {
public:
    // With rgbOnly false the sink also takes compressed and audio types.
    explicit TestSink(bool rgbOnly = true);
    ~TestSink() override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    // A held sink keeps the first sample it gets (a branch that stalls)
    // until released.
    void hold();
    void release();
    std::vector<SampleRecord> samples();
    int endOfStreams();
    LONG width() const { return width_; }
    LONG height() const { return height_; } // as in the format: positive = bottom-up
    GUID subtype() const { return subtype_; }

private:
    class Input;
    friend class Input;
    CCritSec lock_;
    Input* input_;
    bool rgbOnly_;
    std::mutex recordLock_;
    std::condition_variable released_;
    bool held_ = false;
    std::vector<SampleRecord> samples_;
    int endOfStreams_ = 0;
    LONG width_ = 0, height_ = 0;
    GUID subtype_{};
};

} // namespace kvfilters
