// A video renderer's quality figures (IQualProp) since streaming started:
// frames drawn and frames dropped or replaced before they could be drawn, the
// rate and regularity of drawing, and how far behind its time stamp each
// frame reached the screen. Times are the graph clock's, in 100 ns units.
// Fed from the streaming thread and the thread that draws; read from any.
// The platform's Video Renderer and CBaseVideoRenderer both keep theirs here.
#pragma once
#include <strmif.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace kv::media {

class RendererQuality {
public:
    // Starts over, as a stopped renderer does when it pauses.
    void reset();
    // Frame `sequence` is handed over; due is when the clock should show it
    // (negative: it has no time stamp).
    void handedOver(std::uint64_t sequence, REFERENCE_TIME due);
    void drawn(std::uint64_t sequence, REFERENCE_TIME now);
    void skipped();

    // IQualProp's units: frames, hundredths of a frame per second, ms.
    int framesDrawn() const;
    int framesSkipped() const;
    int averageFrameRate() const;
    int jitter() const;            // standard deviation of the time between draws
    int averageSyncOffset() const; // mean of drawn minus due
    int syncOffsetDeviation() const;

private:
    // Running sums, for a mean and a standard deviation.
    struct Spread {
        std::int64_t count = 0;
        double sum = 0, squares = 0;
        void add(double v) {
            ++count;
            sum += v;
            squares += v * v;
        }
        double mean() const { return count ? sum / count : 0; }
        double deviation() const;
    };
    struct Due {
        std::uint64_t sequence = 0;
        REFERENCE_TIME time = -1;
    };

    mutable std::mutex lock_;
    std::int64_t drawn_ = 0, skipped_ = 0;
    REFERENCE_TIME firstDrawn_ = 0, lastDrawn_ = 0;
    Spread intervals_, offsets_; // in ms
    // Frames in flight between handing over and drawing; a presenter holds
    // one or two, so a few slots are plenty.
    std::array<Due, 16> due_{};
};

} // namespace kv::media
