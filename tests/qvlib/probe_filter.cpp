/*
 * Implements ProbeFilter's hooks. Each hook records, under recordLock_, what the CqvFilter base
 * called, and TransformFrame and AlterQuality answer from the settings the test made. The getters
 * return copies taken under the same lock, so a test can read them while frames are being
 * delivered.
 */
#include "probe_filter.h"

namespace {
const CLSID kProbeClsid = {
    0x3b0c1a51, 0x7d2e, 0x4c61, {0x9a, 0x10, 0x5e, 0x7f, 0x11, 0x2c, 0x40, 0x03}};
}

ProbeFilter::ProbeFilter() : CqvFilter(NAME("probe"), NULL, kProbeClsid) {}

HRESULT ProbeFilter::InitVars() {
    // Each time the base calls InitVars, copyFrame is copied into the base's CopyFrame.
    CopyFrame = copyFrame;
    std::lock_guard guard(recordLock_);
    ++initVarsCalls_;
    return S_OK;
}

HRESULT ProbeFilter::TransformFrame(BYTE*, BYTE*) {
    {
        std::lock_guard guard(recordLock_);
        // Records the base's FrameCnt at this call. The callback runs after the lock is released,
        // so it may call the getters.
        framesSeen_.push_back(FrameCnt);
    }
    if (whileTransforming) whileTransforming();
    // S_FALSE for a FrameCnt listed in dropFrames, for example {1} drops only the frame seen with
    // count 1; S_OK otherwise.
    return dropFrames.count(FrameCnt) ? S_FALSE : S_OK;
}

HRESULT ProbeFilter::StartStreaming() {
    std::lock_guard guard(recordLock_);
    ++startCalls_;
    return S_OK;
}

HRESULT ProbeFilter::StopStreaming() {
    std::lock_guard guard(recordLock_);
    ++stopCalls_;
    return S_OK;
}

HRESULT ProbeFilter::AlterQuality(Quality) {
    return qualityAnswer;
}

std::vector<int> ProbeFilter::framesSeen() {
    std::lock_guard guard(recordLock_);
    return framesSeen_;
}
int ProbeFilter::initVarsCalls() {
    std::lock_guard guard(recordLock_);
    return initVarsCalls_;
}
int ProbeFilter::startStreamingCalls() {
    std::lock_guard guard(recordLock_);
    return startCalls_;
}
int ProbeFilter::stopStreamingCalls() {
    std::lock_guard guard(recordLock_);
    return stopCalls_;
}
