// The end of graphrun's graph: takes uncompressed RGB video, counts frames
// and hands chosen ones to a callback (which writes PNG files). With no
// frame chosen it is a counting null renderer.
#pragma once
#include <streams.h>

#include <atomic>
#include <functional>
#include <set>

#include "png_writer.h"

namespace graphrun {

class FrameSink final : public CBaseFilter {
public:
    using Visitor =
        std::function<void(long frameNumber, const FrameView& frame, REFERENCE_TIME start)>;
    // wanted: 1-based frame numbers handed to visit; all frames when empty
    // and everyFrame is set.
    FrameSink(std::set<long> wanted, bool everyFrame, Visitor visit, HRESULT* phr);
    ~FrameSink() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    long frames() const { return frames_; }
    bool ended() const { return ended_; }

private:
    class InputPin;
    CCritSec lock_;
    InputPin* input_;
    std::set<long> wanted_;
    bool everyFrame_;
    Visitor visit_;
    std::atomic<long> frames_{0};
    std::atomic<bool> ended_{false};
};

} // namespace graphrun
