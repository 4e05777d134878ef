// CBaseVideoRenderer: quality management and figures on top of CBaseRenderer.
#include "streams.h"

#include <algorithm>
#include <chrono>

namespace {

// Quality messages never ask for less than a tenth of full speed: a source
// told to send almost nothing would leave the picture frozen.
const LONG MinProportion = 100;

// Converts the monotonic clock to 100-ns units. It is used to time draws and when no reference
// clock is available.
REFERENCE_TIME SteadyNow() {
    using Units = std::chrono::duration<REFERENCE_TIME, std::ratio<1, 10000000>>;
    return std::chrono::duration_cast<Units>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

CBaseVideoRenderer::CBaseVideoRenderer(REFCLSID RenderClass, LPCTSTR pName, LPUNKNOWN pUnk,
                                       HRESULT* phr)
    : CBaseRenderer(RenderClass, pName, pUnk, phr), m_nDropsInARow(0), m_bFirstFrame(TRUE),
      m_bLateLastTime(FALSE), m_trRenderAvg(0), m_trRenderStart(0), m_trFrame(0), m_nSequence(0) {}

CBaseVideoRenderer::~CBaseVideoRenderer() {}

STDMETHODIMP CBaseVideoRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IQualProp) return GetInterface(static_cast<IQualProp*>(this), ppv);
    if (riid == IID_IQualityControl) return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CBaseRenderer::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseVideoRenderer::Notify(IBaseFilter*, Quality) {
    // Quality messages go upstream from the renderer, so none is handled here.
    return E_NOTIMPL;
}

// A null piqc clears the sink; SendQuality then passes messages upstream through the input pin.
STDMETHODIMP CBaseVideoRenderer::SetSink(IQualityControl* piqc) {
    CAutoLock cSampleLock(&m_RendererLock);
    if (piqc) piqc->AddRef();
    if (m_pQSink) m_pQSink->Release();
    m_pQSink = piqc;
    return NOERROR;
}

// One null check shared by every figure getter.
static HRESULT Figure(int* out, int value) {
    CheckPointer(out, E_POINTER);
    *out = value;
    return NOERROR;
}

STDMETHODIMP CBaseVideoRenderer::get_FramesDroppedInRenderer(int* cFramesDropped) {
    return Figure(cFramesDropped, m_Quality.framesSkipped());
}
STDMETHODIMP CBaseVideoRenderer::get_FramesDrawn(int* pcFramesDrawn) {
    return Figure(pcFramesDrawn, m_Quality.framesDrawn());
}
STDMETHODIMP CBaseVideoRenderer::get_AvgFrameRate(int* piAvgFrameRate) {
    return Figure(piAvgFrameRate, m_Quality.averageFrameRate());
}
STDMETHODIMP CBaseVideoRenderer::get_Jitter(int* piJitter) {
    return Figure(piJitter, m_Quality.jitter());
}
STDMETHODIMP CBaseVideoRenderer::get_AvgSyncOffset(int* piAvg) {
    return Figure(piAvg, m_Quality.averageSyncOffset());
}
STDMETHODIMP CBaseVideoRenderer::get_DevSyncOffset(int* piDev) {
    return Figure(piDev, m_Quality.syncOffsetDeviation());
}

REFERENCE_TIME CBaseVideoRenderer::ClockNow() {
    REFERENCE_TIME now = 0;
    // Falls back to the steady clock when there is no reference clock or GetTime fails.
    if (m_pClock && SUCCEEDED(m_pClock->GetTime(&now))) return now;
    return SteadyNow();
}

void CBaseVideoRenderer::ResetStreamingTimes() {
    CAutoLock lock(&m_QualityLock);
    m_Quality.reset();
    m_nDropsInARow = 0;
    m_bFirstFrame = TRUE;
    m_bLateLastTime = FALSE;
    m_trRenderAvg = 0;
    m_trFrame = 0;
}

HRESULT CBaseVideoRenderer::StartStreaming() {
    ResetStreamingTimes();
    return CBaseRenderer::StartStreaming();
}

HRESULT CBaseVideoRenderer::ShouldDrawSampleNow(IMediaSample*, REFERENCE_TIME* ptrStart,
                                                REFERENCE_TIME* ptrEnd) {
    // Example: m_tStart 1,000,000, sample start 400,000 and clock 1,500,000 give late = 100,000,
    // that is 10 ms late.
    const REFERENCE_TIME late = ClockNow() - (REFERENCE_TIME)m_tStart - *ptrStart;
    BOOL drop = FALSE, tell = FALSE;
    {
        CAutoLock lock(&m_QualityLock);
        m_trFrame = *ptrEnd - *ptrStart;
        if (late < 0) {
            // Early: wait for its time, and say once that we have caught up.
            tell = m_bLateLastTime;
            m_bLateLastTime = FALSE;
        } else {
            // Due or late: drop it if it would only reach the screen after
            // its own end, unless that would freeze the picture.
            drop = !m_bFirstFrame && m_nDropsInARow < MaxDropsInARow && m_trFrame > 0 &&
                   late + m_trRenderAvg > m_trFrame;
            tell = late > 0;
            m_bLateLastTime = tell;
            if (drop) {
                m_nDropsInARow++;
                m_Quality.skipped();
            }
        }
    }
    // Sent outside the quality lock, because SendQuality takes it again along with the renderer
    // lock.
    if (tell) SendQuality(late, *ptrStart);
    if (drop) return E_FAIL;
    // E_FAIL drops the sample, S_FALSE means it is early and must wait, and S_OK means draw it
    // now.
    return late < 0 ? S_FALSE : S_OK;
}

HRESULT CBaseVideoRenderer::SendQuality(REFERENCE_TIME trLate, REFERENCE_TIME trRealStream) {
    Quality q;
    // Famine when late, Flood when early or exactly on time.
    q.Type = trLate > 0 ? Famine : Flood;
    q.Late = trLate;
    q.TimeStamp = trRealStream;
    q.Proportion = 1000;
    {
        CAutoLock lock(&m_QualityLock);
        if (trLate > 0 && m_trFrame > 0)
            q.Proportion =
                std::max<LONG>(MinProportion, (LONG)(1000 * m_trFrame / (m_trFrame + trLate)));
    }
    {
        CAutoLock cSampleLock(&m_RendererLock);
        // An installed sink takes the message instead of upstream.
        if (m_pQSink) return m_pQSink->Notify(this, q);
    }
    if (!m_pInputPin) return VFW_E_NOT_CONNECTED;
    return m_pInputPin->PassNotify(q);
}

void CBaseVideoRenderer::OnRenderStart(IMediaSample* pMediaSample) {
    REFERENCE_TIME start, end, due = -1;
    // due stays -1 when there is no clock or the sample has no time.
    if (m_pClock && SUCCEEDED(pMediaSample->GetTime(&start, &end))) due = m_tStart + start;
    CAutoLock lock(&m_QualityLock);
    m_Quality.handedOver(++m_nSequence, due);
    m_trRenderStart = SteadyNow();
}

void CBaseVideoRenderer::OnRenderEnd(IMediaSample*) {
    const REFERENCE_TIME now = ClockNow();
    CAutoLock lock(&m_QualityLock);
    m_Quality.drawn(m_nSequence, now);
    // A running average over about eight frames: steady enough to ignore one
    // slow draw, quick enough to follow a change of window size.
    const REFERENCE_TIME took = SteadyNow() - m_trRenderStart;
    // Example: average 80,000 and took 160,000 give (560,000 + 160,000) / 8 = 90,000.
    m_trRenderAvg = m_bFirstFrame ? took : (7 * m_trRenderAvg + took) / 8;
    // A drawn frame ends the run of drops, so later late frames can be dropped again.
    m_nDropsInARow = 0;
    m_bFirstFrame = FALSE;
}
