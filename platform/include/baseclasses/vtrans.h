// CVideoTransformFilter: a CTransformFilter for video decoders and effects
// that drops frames when the renderer reports it is late. A quality message
// (AlterQuality) records how late the renderer is; ShouldSkipFrame then
// drops frames until the next key frame whenever skipping to that key frame
// catches up, and the first frame delivered after a drop is marked as a
// discontinuity. The graph hears EC_QUALITY_CHANGE once per run.
#pragma once
#include "baseclasses/transfrm.h"

class CVideoTransformFilter : public CTransformFilter {
public:
    CVideoTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid);

    HRESULT Receive(IMediaSample* pSample) override;
    // Stores how late the renderer is and answers E_FAIL, so the renderer
    // goes on doing its own quality management as well.
    HRESULT AlterQuality(Quality q) override;
    HRESULT EndFlush() override;
    STDMETHODIMP Stop() override;

protected:
    // TRUE when this frame should be dropped. Frames without times never are.
    virtual BOOL ShouldSkipFrame(IMediaSample* pIn);
    void ResetSkipping();

    int m_nKeyFramePeriod;      // longest run of frames seen between key frames
    int m_nFramesSinceKeyFrame; // frames since the last key frame
    BOOL m_bSkipping;           // dropping until the next key frame
    int m_itrLate;              // how late the renderer said it is (100 ns units)
    BOOL m_bNoSkip;             // TRUE: never drop (set by a derived filter)
};
