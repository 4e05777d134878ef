// CVideoTransformFilter: frame dropping on quality messages.
#include "streams.h"

// More than this late (30 s) is treated as this late: keeps the arithmetic
// in an int and in reason.
static const int MaxLate = 300000000;

CVideoTransformFilter::CVideoTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CTransformFilter(pName, pUnk, clsid), m_nKeyFramePeriod(0), m_nFramesSinceKeyFrame(0),
      m_bSkipping(FALSE), m_itrLate(0), m_bNoSkip(FALSE) {}

void CVideoTransformFilter::ResetSkipping() {
    m_nFramesSinceKeyFrame = 0;
    m_bSkipping = FALSE;
    m_itrLate = 0;
}

HRESULT CVideoTransformFilter::AlterQuality(Quality q) {
    m_itrLate = q.Late > MaxLate ? MaxLate : (int)q.Late;
    return E_FAIL;
}

HRESULT CVideoTransformFilter::EndFlush() {
    {
        // The stream starts again: old lateness says nothing about it.
        CAutoLock lck(&m_csReceive);
        ResetSkipping();
    }
    return CTransformFilter::EndFlush();
}

STDMETHODIMP CVideoTransformFilter::Stop() {
    HRESULT hr = CTransformFilter::Stop();
    CAutoLock lck(&m_csReceive);
    ResetSkipping();
    return hr;
}

BOOL CVideoTransformFilter::ShouldSkipFrame(IMediaSample* pIn) {
    REFERENCE_TIME trStart, trStop;
    if (pIn->GetTime(&trStart, &trStop) != S_OK) return FALSE;
    int itrFrame = (int)(trStop - trStart);

    if (pIn->IsSyncPoint() == S_OK) {
        m_nFramesSinceKeyFrame = 0;
        m_bSkipping = FALSE;
    } else {
        ++m_nFramesSinceKeyFrame;
        if (m_nFramesSinceKeyFrame > m_nKeyFramePeriod) m_nKeyFramePeriod = m_nFramesSinceKeyFrame;
    }

    if (!m_bSkipping && !m_bNoSkip && itrFrame > 0 && m_itrLate > itrFrame) {
        // Dropping means dropping every frame up to the next key frame (the
        // frames between depend on what came before). Worth it only when
        // the next key frame is near enough to put us back on time.
        int framesToKey = m_nKeyFramePeriod - m_nFramesSinceKeyFrame;
        if (framesToKey < 0) framesToKey = 0;
        if ((long long)framesToKey * itrFrame <= m_itrLate) {
            m_bSkipping = TRUE;
            if (!m_bQualityChanged) {
                m_bQualityChanged = TRUE;
                NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
            }
        }
    }
    if (!m_bSkipping) return FALSE;
    // Each dropped frame wins back one frame time, until the renderer
    // reports again.
    m_itrLate = m_itrLate > itrFrame ? m_itrLate - itrFrame : 0;
    return TRUE;
}

HRESULT CVideoTransformFilter::Receive(IMediaSample* pSample) {
    AM_SAMPLE2_PROPERTIES* const pProps = m_pInput->SampleProps();
    if (pProps->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(pSample);

    if (ShouldSkipFrame(pSample)) {
        m_bSampleSkipped = TRUE;
        return NOERROR;
    }

    IMediaSample* pOutSample = NULL;
    HRESULT hr = InitializeOutputSample(pSample, &pOutSample);
    if (FAILED(hr)) return hr;
    hr = Transform(pSample, pOutSample);
    // The first frame after a drop starts afresh for whoever decodes it.
    if (hr == NOERROR && m_bSampleSkipped) pOutSample->SetDiscontinuity(TRUE);
    hr = DeliverTransformed(hr, pOutSample);
    pOutSample->Release();
    return hr;
}
