// A CqvFilter whose derived part the tests steer and watch: whether frames
// start as copies, which frames it drops, what it answers to quality
// notices, and what the base showed it.
#pragma once
#include "qvdxf.h"

#include <functional>
#include <mutex>
#include <set>
#include <vector>

class ProbeFilter : public CqvFilter {
public:
    ProbeFilter();

    // Settings, made before streaming.
    bool copyFrame = false;
    std::set<int> dropFrames;        // FrameCnt values answered with S_FALSE
    HRESULT qualityAnswer = S_FALSE; // what AlterQuality returns
    std::function<void()> whileTransforming;

    // Observations.
    std::vector<int> framesSeen();
    int initVarsCalls();
    int startStreamingCalls();
    int stopStreamingCalls();

    // Direct access to the base for tests that inspect it.
    using CqvFilter::m_bSampleSkipped;

    HRESULT InitVars() override;
    HRESULT TransformFrame(BYTE* pInData, BYTE* pOutData) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT AlterQuality(Quality q) override;

private:
    std::mutex recordLock_;
    std::vector<int> framesSeen_;
    int initVarsCalls_ = 0, startCalls_ = 0, stopCalls_ = 0;
};
