// The graph test's end of the line: accepts video and keeps the bytes of
// every frame that reaches it.
#pragma once
#include <streams.h>

#include <mutex>
#include <vector>

class FrameSink : public CBaseFilter {
public:
    FrameSink();
    ~FrameSink() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    IPin* input();
    std::vector<std::vector<BYTE>> frames();

private:
    class Pin;
    CCritSec lock_;
    Pin* pin_;
    std::mutex framesLock_;
    std::vector<std::vector<BYTE>> frames_;
};
