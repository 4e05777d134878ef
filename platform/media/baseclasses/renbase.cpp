// CBaseRenderer, its input pin and its seeking pass-through.
#include "streams.h"
#include <cwchar>
#include <limits>

// A released streaming thread notices within this many milliseconds even
// if the render event was reset under it.
static const DWORD WaitSlice = 10;

// m_bReset TRUE means no media time is known until the first sample registers one.
CRendererPosPassThru::CRendererPosPassThru(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, IPin* pPin)
    : CPosPassThru(pName, pUnk, phr, pPin), m_StartMedia(0), m_EndMedia(0), m_bReset(TRUE) {}

// Sample times are relative to the segment, so the segment start is added. For example, a sample
// at 0..400,000 in a segment starting at 10,000,000 registers 10,000,000..10,400,000.
HRESULT CRendererPosPassThru::RegisterMediaTime(IMediaSample* pMediaSample,
                                                REFERENCE_TIME tSegmentStart) {
    LONGLONG start, end;
    HRESULT hr = pMediaSample->GetTime(&start, &end);
    // A sample without times registers nothing, and the previous position stays.
    if (FAILED(hr)) return hr;
    return RegisterMediaTime(start + tSegmentStart, end + tSegmentStart);
}

HRESULT CRendererPosPassThru::RegisterMediaTime(LONGLONG StartTime, LONGLONG EndTime) {
    CAutoLock lock(&m_PositionLock);
    m_StartMedia = StartTime;
    m_EndMedia = EndTime;
    m_bReset = FALSE;
    return NOERROR;
}

HRESULT CRendererPosPassThru::GetMediaTime(LONGLONG* pStartTime, LONGLONG* pEndTime) {
    CheckPointer(pStartTime, E_POINTER);
    CAutoLock lock(&m_PositionLock);
    // E_FAIL while reset makes CPosPassThru's current-position queries go to the upstream pin.
    if (m_bReset) return E_FAIL;
    *pStartTime = m_StartMedia;
    if (pEndTime) *pEndTime = m_EndMedia;
    return NOERROR;
}

HRESULT CRendererPosPassThru::ResetMediaTime() {
    CAutoLock lock(&m_PositionLock);
    m_StartMedia = 0;
    m_EndMedia = 0;
    m_bReset = TRUE;
    return NOERROR;
}

HRESULT CRendererPosPassThru::EOS() {
    LONGLONG stop;
    // The stop position upstream reports is preferred, so the current position lands exactly on
    // the end.
    if (FAILED(GetStopPosition(&stop))) {
        // Upstream cannot say: the end of the last sample is as good.
        CAutoLock lock(&m_PositionLock);
        if (m_bReset) return E_FAIL;
        // For example, a last sample of 10,000,000..10,400,000 leaves the current position at
        // 10,400,000.
        m_StartMedia = m_EndMedia;
        return NOERROR;
    }
    return RegisterMediaTime(stop, stop);
}

// The pin shares the renderer's interface lock, so pin and filter state changes serialize on one
// lock.
CRendererInputPin::CRendererInputPin(CBaseRenderer* pRenderer, HRESULT* phr, LPCWSTR Name)
    : CBaseInputPin(NAME("Renderer pin"), pRenderer, &pRenderer->m_InterfaceLock, phr, Name),
      m_pRenderer(pRenderer) {}

STDMETHODIMP CRendererInputPin::QueryId(LPWSTR* Id) {
    return AMGetWideString(L"In", Id);
}

STDMETHODIMP CRendererInputPin::EndOfStream() {
    // Locks are taken interface first, then sample, the same order as BeginFlush, EndFlush and
    // Stop, which avoids deadlock between them.
    CAutoLock cRendererLock(&m_pRenderer->m_InterfaceLock);
    CAutoLock cSampleLock(&m_pRenderer->m_RendererLock);
    // Any result other than NOERROR (stopped, flushing) ends the call before the renderer sees the
    // end of stream.
    HRESULT hr = CheckStreaming();
    if (hr != NOERROR) return hr;
    hr = m_pRenderer->EndOfStream();
    if (SUCCEEDED(hr)) hr = CBaseInputPin::EndOfStream();
    return hr;
}

STDMETHODIMP CRendererInputPin::BeginFlush() {
    CAutoLock cRendererLock(&m_pRenderer->m_InterfaceLock);
    {
        CAutoLock cSampleLock(&m_pRenderer->m_RendererLock);
        // The base call marks the pin as flushing first, so samples arriving while the renderer
        // releases its waiting thread are refused.
        CBaseInputPin::BeginFlush();
        m_pRenderer->BeginFlush();
    }
    // End of stream is reset even when the renderer had already sent it, so a stream delivered
    // after the flush can complete again.
    return m_pRenderer->ResetEndOfStream();
}

STDMETHODIMP CRendererInputPin::EndFlush() {
    CAutoLock cRendererLock(&m_pRenderer->m_InterfaceLock);
    CAutoLock cSampleLock(&m_pRenderer->m_RendererLock);
    // The renderer resets its position before the base clears the flushing state, so no sample is
    // accepted against a stale media time.
    HRESULT hr = m_pRenderer->EndFlush();
    if (SUCCEEDED(hr)) hr = CBaseInputPin::EndFlush();
    return hr;
}

STDMETHODIMP CRendererInputPin::Receive(IMediaSample* pSample) {
    // No lock is held here because the renderer's Receive blocks until render time. Locks are
    // taken only to report a failure.
    HRESULT hr = m_pRenderer->Receive(pSample);
    if (FAILED(hr)) {
        CAutoLock cRendererLock(&m_pRenderer->m_InterfaceLock);
        // Failures while stopping, flushing or aborting are expected.
        if (!IsStopped() && !IsFlushing() && !m_pRenderer->m_bAbort && !m_bRunTimeError) {
            // m_bRunTimeError limits this to one report per run; Inactive clears it.
            m_pRenderer->NotifyEvent(EC_ERRORABORT, hr, 0);
            {
                CAutoLock cSampleLock(&m_pRenderer->m_RendererLock);
                // After the error the graph still gets EC_COMPLETE, but only if streaming and not
                // already sent.
                if (m_pRenderer->IsStreaming() && !m_pRenderer->IsEndOfStreamDelivered())
                    m_pRenderer->NotifyEndOfStream();
            }
            m_bRunTimeError = true;
        }
    }
    return hr;
}

HRESULT CRendererInputPin::BreakConnect() {
    // The renderer may refuse (VFW_E_NOT_STOPPED) before the base drops the connection.
    HRESULT hr = m_pRenderer->BreakConnect();
    if (FAILED(hr)) return hr;
    return CBaseInputPin::BreakConnect();
}

HRESULT CRendererInputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = m_pRenderer->CompleteConnect(pReceivePin);
    if (FAILED(hr)) return hr;
    return CBaseInputPin::CompleteConnect(pReceivePin);
}

HRESULT CRendererInputPin::SetMediaType(const CMediaType* pmt) {
    // The base stores the type first, so the renderer's SetMediaType sees the pin already using
    // it.
    HRESULT hr = CBaseInputPin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    return m_pRenderer->SetMediaType(pmt);
}

HRESULT CRendererInputPin::CheckMediaType(const CMediaType* pmt) {
    return m_pRenderer->CheckMediaType(pmt);
}

HRESULT CRendererInputPin::Active() {
    return m_pRenderer->Active();
}

// The renderer decommits the allocator itself (Stop), after releasing the
// streaming thread.
HRESULT CRendererInputPin::Inactive() {
    m_bRunTimeError = false;
    return m_pRenderer->Inactive();
}

// m_ThreadSignal and m_evComplete are manual-reset events and m_RenderEvent is auto-reset. An
// m_lFramesToStep of -1 means no step is active.
CBaseRenderer::CBaseRenderer(REFCLSID RenderClass, LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseFilter(pName, pUnk, &m_InterfaceLock, RenderClass), m_pPosition(NULL),
      m_RenderEvent(FALSE, phr), m_ThreadSignal(TRUE, phr), m_evComplete(TRUE, phr),
      m_bAbort(FALSE), m_bStreaming(FALSE), m_dwAdvise(0), m_pMediaSample(NULL), m_bEOS(FALSE),
      m_bEOSDelivered(FALSE), m_pInputPin(NULL), m_pQSink(NULL), m_bRepaintStatus(TRUE),
      m_bInReceive(false), m_SignalTime(0), m_lFramesToStep(-1) {
    Ready();
}

CBaseRenderer::~CBaseRenderer() {
    StopStreaming();
    ClearPendingSample();
    // The pass-through is aggregated with the filter's owner, so only its non-delegating Release
    // drops the reference taken at creation.
    if (m_pPosition) m_pPosition->NonDelegatingRelease();
    delete m_pInputPin;
    if (m_pQSink) m_pQSink->Release();
}

HRESULT CBaseRenderer::GetMediaPositionInterface(REFIID riid, void** ppv) {
    CAutoLock cObjectCreationLock(&m_ObjectCreationLock);
    // The pass-through is created once, on the first seeking query, and reused afterwards.
    if (m_pPosition) return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
    CBasePin* pPin = GetPin(0);
    if (!pPin) return E_OUTOFMEMORY;
    HRESULT hr = NOERROR;
    // Aggregated by the filter: the pass-through answers as the filter.
    m_pPosition = new (std::nothrow)
        CRendererPosPassThru(NAME("Renderer CPosPassThru"), CBaseFilter::GetOwner(), &hr, pPin);
    if (!m_pPosition) return E_OUTOFMEMORY;
    // The renderer keeps this reference until its destructor. On a constructor failure it is
    // dropped again and the query reports E_NOINTERFACE.
    m_pPosition->NonDelegatingAddRef();
    if (FAILED(hr)) {
        m_pPosition->NonDelegatingRelease();
        m_pPosition = NULL;
        return E_NOINTERFACE;
    }
    return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IMediaPosition || riid == IID_IMediaSeeking)
        return GetMediaPositionInterface(riid, ppv);
    if (riid == IID_IVideoFrameStep) return GetInterface((IVideoFrameStep*)this, ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseRenderer::Step(DWORD dwFrames, IUnknown* pStepObject) {
    // dwFrames must lie in 1..LONG_MAX so it fits the signed counter. A step object is not
    // supported.
    if (pStepObject || dwFrames == 0 || dwFrames > (DWORD)std::numeric_limits<LONG>::max())
        return E_INVALIDARG;
    HRESULT hr = CanStep(dwFrames > 1, NULL);
    // An S_FALSE from a CanStep override counts as refusal and becomes E_FAIL.
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    CAutoLock cSampleLock(&m_RendererLock);
    // A step already in progress ends first, scheduling any sample it held, before the new count
    // replaces it.
    EndStep();
    m_lFramesToStep = (LONG)dwFrames;
    return S_OK;
}

STDMETHODIMP CBaseRenderer::CanStep(LONG, IUnknown* pStepObject) {
    return pStepObject ? E_INVALIDARG : S_OK;
}

STDMETHODIMP CBaseRenderer::CancelStep() {
    CAutoLock cSampleLock(&m_RendererLock);
    EndStep();
    return S_OK;
}

void CBaseRenderer::CountStepFrame() {
    // Only an active count decrements. Reaching 0 sends EC_STEP_COMPLETE, and the count then stays
    // at 0 until EndStep, Pause or Stop resets it. For example, Step(3) completes on the third
    // rendered frame.
    if (m_lFramesToStep > 0 && --m_lFramesToStep == 0) NotifyEvent(EC_STEP_COMPLETE, FALSE, 0);
}

// A sample held by a finished step was never scheduled: running, it is now.
void CBaseRenderer::EndStep() {
    // The holding state is read before the count is cleared. Callers hold m_RendererLock.
    BOOL holding = StepHolding();
    m_lFramesToStep = -1;
    if (holding && m_bStreaming) ScheduleHeldSample();
}

CBasePin* CBaseRenderer::GetPin(int n) {
    CAutoLock cObjectCreationLock(&m_ObjectCreationLock);
    if (n != 0) return NULL;
    if (m_pInputPin == NULL) {
        HRESULT hr = S_OK;
        m_pInputPin = new (std::nothrow) CRendererInputPin(this, &hr, L"In");
        // A pin whose construction failed is deleted, so GetPin returns NULL and the next call
        // tries again.
        if (m_pInputPin && FAILED(hr)) {
            delete m_pInputPin;
            m_pInputPin = NULL;
        }
    }
    return m_pInputPin;
}

STDMETHODIMP CBaseRenderer::FindPin(LPCWSTR Id, IPin** ppPin) {
    CheckPointer(ppPin, E_POINTER);
    CheckPointer(Id, E_POINTER);
    *ppPin = NULL;
    // "In" is the only pin ID; anything else is not found rather than an error.
    if (std::wcscmp(Id, L"In") != 0) return VFW_E_NOT_FOUND;
    *ppPin = GetPin(0);
    if (!*ppPin) return E_OUTOFMEMORY;
    (*ppPin)->AddRef();
    return NOERROR;
}

HRESULT CBaseRenderer::SourceThreadCanWait(BOOL bCanWait) {
    if (bCanWait) {
        // While the signal is reset, WaitForRenderTime may block. Once set, every wait ends with
        // VFW_E_STATE_CHANGED.
        m_ThreadSignal.Reset();
    } else {
        m_ThreadSignal.Set();
        m_RenderEvent.Set(); // wakes a thread waiting for its time
    }
    return NOERROR;
}

HRESULT CBaseRenderer::WaitForRenderTime() {
    OnWaitStart();
    HRESULT hr = NOERROR;
    for (;;) {
        // The signal is polled every WaitSlice milliseconds because the auto-reset render event
        // can be reset by CancelNotification while the thread waits.
        if (m_ThreadSignal.Check()) {
            hr = VFW_E_STATE_CHANGED;
            break;
        }
        if (m_RenderEvent.Wait(WaitSlice)) {
            // A render event that fired together with a state change still counts as a state
            // change, so the sample is not drawn.
            if (m_ThreadSignal.Check()) hr = VFW_E_STATE_CHANGED;
            break;
        }
    }
    OnWaitEnd();
    if (hr == NOERROR) {
        CAutoLock cSampleLock(&m_RendererLock);
        SignalTimerFired();
    }
    return hr;
}

HRESULT CBaseRenderer::CompleteStateChange(FILTER_STATE OldState) {
    // Unconnected or already at end of stream, no data can arrive, so the transition is complete
    // at once.
    if (!m_pInputPin || !m_pInputPin->IsConnected() || IsEndOfStream()) {
        Ready();
        return S_OK;
    }
    // After a stop the pause waits for fresh data.
    if (HaveCurrentSample() && OldState != State_Stopped) {
        Ready();
        return S_OK;
    }
    // Otherwise the pause stays intermediate (S_FALSE) until a sample arrives.
    NotReady();
    return S_FALSE;
}

void CBaseRenderer::SetRepaintStatus(BOOL bRepaint) {
    CAutoLock cSampleLock(&m_RendererLock);
    m_bRepaintStatus = bRepaint;
}

void CBaseRenderer::SendRepaint() {
    CAutoLock cSampleLock(&m_RendererLock);
    // A repaint request goes out only once per enable and never while aborting, unconnected,
    // flushing or at end of stream.
    if (m_bAbort || !m_pInputPin || !m_pInputPin->IsConnected() || m_pInputPin->IsFlushing() ||
        IsEndOfStream() || !m_bRepaintStatus)
        return;
    NotifyEvent(EC_REPAINT, (LONG_PTR)(IPin*)m_pInputPin, 0);
    // Cleared after sending, so the next request waits for SetRepaintStatus(TRUE) from Stop, Pause
    // or a sample held while stopped.
    SetRepaintStatus(FALSE);
}

STDMETHODIMP CBaseRenderer::Stop() {
    CAutoLock cRendererLock(&m_InterfaceLock);
    if (m_State == State_Stopped) return NOERROR;
    // With no connection there is no streaming thread to release, so only the state changes.
    if (!m_pInputPin || !m_pInputPin->IsConnected()) {
        m_State = State_Stopped;
        return NOERROR;
    }
    CBaseFilter::Stop();
    {
        CAutoLock cSampleLock(&m_RendererLock);
        // A stop cancels any step outright; no held sample is rescheduled.
        m_lFramesToStep = -1;
    }
    // Decommitting releases a source waiting in GetBuffer.
    if (m_pInputPin->Allocator()) m_pInputPin->Allocator()->Decommit();
    SetRepaintStatus(TRUE);
    // Order matters: streaming stops, the waiting thread is released, the pending advise is
    // cancelled, and then the call waits for Receive to leave.
    StopStreaming();
    SourceThreadCanWait(FALSE);
    ResetEndOfStream();
    CancelNotification();
    Ready();
    WaitForReceiveToComplete();
    // m_bAbort is cleared only after Receive has finished, so a Receive in progress cannot store a
    // new sample.
    m_bAbort = FALSE;
    return NOERROR;
}

STDMETHODIMP CBaseRenderer::Pause() {
    CAutoLock cRendererLock(&m_InterfaceLock);
    FILTER_STATE OldState = m_State;
    if (m_State == State_Paused) return CompleteStateChange(State_Paused);
    if (!GetPin(0) || !m_pInputPin->IsConnected()) {
        m_State = State_Paused;
        return CompleteStateChange(State_Paused);
    }
    HRESULT hr = CBaseFilter::Pause();
    if (FAILED(hr)) return hr;
    SetRepaintStatus(TRUE);
    // Coming from running, streaming stops, so new samples are held instead of scheduled.
    StopStreaming();
    {
        // A finished step is over once paused: the next run plays normally.
        CAutoLock cSampleLock(&m_RendererLock);
        if (StepHolding()) m_lFramesToStep = -1;
    }
    // Waits are allowed again: a sample arriving while paused blocks in WaitForRenderTime until
    // Run or a state change.
    SourceThreadCanWait(TRUE);
    CancelNotification();
    // The allocator is committed again, reversing Stop's decommit.
    if (m_pInputPin->Allocator()) m_pInputPin->Allocator()->Commit();
    // Coming from stopped, a held frame is stale.
    if (OldState == State_Stopped) {
        m_bAbort = FALSE;
        ClearPendingSample();
    }
    // OldState decides whether a sample held from before counts as the paused frame.
    return CompleteStateChange(OldState);
}

STDMETHODIMP CBaseRenderer::Run(REFERENCE_TIME StartTime) {
    CAutoLock cRendererLock(&m_InterfaceLock);
    FILTER_STATE OldState = m_State;
    if (m_State == State_Running) return NOERROR;
    // Nothing connected: nothing to play, so it is complete at once.
    if (!GetPin(0) || !m_pInputPin->IsConnected()) {
        // The completion notice is sent before the state changes.
        NotifyEvent(EC_COMPLETE, S_OK, (LONG_PTR)(IBaseFilter*)this);
        m_State = State_Running;
        return NOERROR;
    }
    Ready();
    HRESULT hr = CBaseFilter::Run(StartTime);
    if (FAILED(hr)) return hr;
    SourceThreadCanWait(TRUE);
    // Repainting is disabled while running, since frames are being drawn live.
    SetRepaintStatus(FALSE);
    if (m_pInputPin->Allocator()) m_pInputPin->Allocator()->Commit();
    if (OldState == State_Stopped) {
        m_bAbort = FALSE;
        ClearPendingSample();
    }
    // Schedules the sample held from the pause, or completes at once if end of stream came without
    // data.
    return StartStreaming();
}

STDMETHODIMP CBaseRenderer::GetState(DWORD dwMSecs, FILTER_STATE* State) {
    CheckPointer(State, E_POINTER);
    // Waits up to dwMSecs for the transition to finish. The state is reported either way, with
    // VFW_S_STATE_INTERMEDIATE on timeout.
    BOOL complete = m_evComplete.Wait(dwMSecs);
    *State = m_State;
    return complete ? NOERROR : VFW_S_STATE_INTERMEDIATE;
}

HRESULT CBaseRenderer::ShouldDrawSampleNow(IMediaSample*, REFERENCE_TIME*, REFERENCE_TIME*) {
    // S_FALSE tells the caller to wait for the clock; overrides may return S_OK to draw
    // immediately.
    return S_FALSE;
}

HRESULT CBaseRenderer::GetSampleTimes(IMediaSample* pMediaSample, REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime) {
    if (SUCCEEDED(pMediaSample->GetTime(pStartTime, pEndTime))) {
        // S_OK means render now, S_FALSE means wait for the clock, and a failure drops the sample.
        if (*pEndTime < *pStartTime) return VFW_E_START_TIME_AFTER_END;
    } else {
        return S_OK; // no time: render it now
    }
    // Without a clock every timed sample is drawn as soon as it arrives.
    if (m_pClock == NULL) return S_OK;
    // A step shows every frame it counts: each waits for its time, none is dropped.
    if (m_lFramesToStep > 0)
        return CBaseRenderer::ShouldDrawSampleNow(pMediaSample, pStartTime, pEndTime);
    // An override can choose to draw now or to drop, for example a late frame.
    return ShouldDrawSampleNow(pMediaSample, pStartTime, pEndTime);
}

BOOL CBaseRenderer::ScheduleSample(IMediaSample* pMediaSample) {
    if (pMediaSample == NULL) return FALSE;
    REFERENCE_TIME start, end;
    HRESULT hr = GetSampleTimes(pMediaSample, &start, &end);
    if (FAILED(hr)) return FALSE;
    // Immediate rendering only sets the event; the waiting thread draws the sample.
    if (hr == S_OK) {
        m_RenderEvent.Set();
        return TRUE;
    }
    // The due time is the run start plus the sample start. For example, 50,000,000 + 4,000,000 =
    // 54,000,000 on the clock.
    hr = m_pClock->AdviseTime((REFERENCE_TIME)m_tStart, start, (HEVENT)(HANDLE)m_RenderEvent,
                              &m_dwAdvise);
    if (SUCCEEDED(hr)) return TRUE;
    // The clock refused the time (a negative one, say): the sample is dropped.
    m_dwAdvise = 0;
    return FALSE;
}

HRESULT CBaseRenderer::NotifyEndOfStream() {
    CAutoLock cRendererLock(&m_RendererLock);
    // Not streaming, the notice is kept back; Run's StartStreaming sends it later through
    // ScheduleHeldSample.
    if (!m_bStreaming) return NOERROR;
    // The position moves to the end before the graph hears of completion.
    if (m_pPosition) m_pPosition->EOS();
    m_bEOSDelivered = TRUE;
    return NotifyEvent(EC_COMPLETE, S_OK, (LONG_PTR)(IBaseFilter*)this);
}

// EC_COMPLETE goes out once end of stream has arrived, the last sample has
// been rendered, and the filter runs.
HRESULT CBaseRenderer::SendEndOfStream() {
    // Nothing goes out before end of stream, and nothing goes out twice.
    if (!m_bEOS || m_bEOSDelivered) return NOERROR;
    return NotifyEndOfStream();
}

// Clears the end-of-stream flags and m_SignalTime, so a later stream can complete again.
HRESULT CBaseRenderer::ResetEndOfStream() {
    CAutoLock cRendererLock(&m_RendererLock);
    m_bEOS = FALSE;
    m_bEOSDelivered = FALSE;
    m_SignalTime = 0;
    return NOERROR;
}

HRESULT CBaseRenderer::EndOfStream() {
    // Stopped, the notice is ignored, and m_bEOS stays clear.
    if (m_State == State_Stopped) return NOERROR;
    m_bEOS = TRUE;
    // A sample still waiting sends it once rendered.
    if (m_pMediaSample) return NOERROR;
    // A pause waiting for data will get none: it is complete.
    Ready();
    // Paused (after a seek, say) or held by a finished step, the notice waits for Run.
    if (m_bStreaming && !StepHolding()) SendEndOfStream();
    // Returning NOERROR in every case keeps upstream from treating the end of stream as an error.
    return NOERROR;
}

HRESULT CBaseRenderer::CancelNotification() {
    CAutoLock cRendererLock(&m_RendererLock);
    // The cookie is copied so the result can say whether an advise was pending.
    DWORD_PTR dwAdvise = m_dwAdvise;
    if (m_dwAdvise) {
        m_pClock->Unadvise(m_dwAdvise);
        SignalTimerFired();
    }
    // A stale signal from a cancelled or fired advise must not release the next wait early.
    m_RenderEvent.Reset();
    return dwAdvise ? S_OK : S_FALSE;
}

HRESULT CBaseRenderer::ClearPendingSample() {
    CAutoLock cRendererLock(&m_RendererLock);
    if (m_pMediaSample) {
        m_pMediaSample->Release();
        m_pMediaSample = NULL;
    }
    return NOERROR;
}

HRESULT CBaseRenderer::Inactive() {
    // Going inactive forgets the media time, so seeking queries go upstream until a new sample
    // arrives.
    if (m_pPosition) m_pPosition->ResetMediaTime();
    ClearPendingSample();
    return NOERROR;
}

HRESULT CBaseRenderer::StartStreaming() {
    CAutoLock cRendererLock(&m_RendererLock);
    // Calling again while streaming leaves the state and the held sample untouched.
    if (m_bStreaming) return NOERROR;
    m_bStreaming = TRUE;
    OnStartStreaming();
    return ScheduleHeldSample();
}

HRESULT CBaseRenderer::ScheduleHeldSample() {
    // End of stream without data: complete now.
    if (m_pMediaSample == NULL) return SendEndOfStream();
    // The held sample (from the pause) is scheduled now the start time is known.
    if (!ScheduleSample(m_pMediaSample)) m_RenderEvent.Set();
    // A sample the clock would not accept is rendered at once through the event rather than left
    // waiting forever.
    return NOERROR;
}

HRESULT CBaseRenderer::StopStreaming() {
    CAutoLock cRendererLock(&m_RendererLock);
    // Clearing the delivered flag lets EC_COMPLETE be sent again after the next Run.
    m_bEOSDelivered = FALSE;
    if (m_bStreaming) {
        m_bStreaming = FALSE;
        OnStopStreaming();
    }
    return NOERROR;
}

HRESULT CBaseRenderer::BeginFlush() {
    // Paused, the state is intermediate again until data arrives.
    if (m_State == State_Paused) NotReady();
    // Releases the streaming thread before its sample is cleared, then waits for Receive to leave.
    SourceThreadCanWait(FALSE);
    CancelNotification();
    ClearPendingSample();
    WaitForReceiveToComplete();
    return NOERROR;
}

HRESULT CBaseRenderer::EndFlush() {
    if (m_pPosition) m_pPosition->ResetMediaTime();
    // Waits are allowed again for samples delivered after the flush.
    SourceThreadCanWait(TRUE);
    return NOERROR;
}

HRESULT CBaseRenderer::BreakConnect() {
    if (m_pQSink) {
        m_pQSink->Release();
        m_pQSink = NULL;
    }
    // The quality sink above is released even when unconnected; only then does an unconnected pin
    // report S_FALSE.
    if (!m_pInputPin->IsConnected()) return S_FALSE;
    // Disconnecting while active is allowed only if the pin supports it.
    if (m_State != State_Stopped && !m_pInputPin->CanReconnectWhenActive())
        return VFW_E_NOT_STOPPED;
    SetRepaintStatus(FALSE);
    ResetEndOfStream();
    ClearPendingSample();
    // The media time is cleared so the position no longer reflects a sample from the old
    // connection.
    if (m_pPosition) m_pPosition->ResetMediaTime();
    return NOERROR;
}

HRESULT CBaseRenderer::CompleteConnect(IPin*) {
    SetRepaintStatus(TRUE);
    m_bAbort = FALSE;
    return NOERROR;
}

HRESULT CBaseRenderer::PrepareReceive(IMediaSample* pMediaSample) {
    CAutoLock cInterfaceLock(&m_InterfaceLock);
    // Set before anything else so Stop and BeginFlush waiting in WaitForReceiveToComplete see this
    // call. Every failure path below clears it.
    m_bInReceive = true;
    HRESULT hr = m_pInputPin->CBaseInputPin::Receive(pMediaSample);
    // A base refusal, including S_FALSE while flushing, becomes E_FAIL, and nothing is held.
    if (hr != NOERROR) {
        m_bInReceive = false;
        return E_FAIL;
    }
    // Rendering is synchronous, so a type change can take effect at once.
    if (m_pInputPin->SampleProps()->pMediaType) {
        // A type change attached to the sample is applied before the sample is stored.
        hr = m_pInputPin->SetMediaType((CMediaType*)m_pInputPin->SampleProps()->pMediaType);
        if (FAILED(hr)) {
            m_bInReceive = false;
            return hr;
        }
    }
    CAutoLock cSampleLock(&m_RendererLock);
    // One sample at a time, and none after end of stream or an abort.
    if (m_pMediaSample || m_bEOS || m_bAbort) {
        // The refused sample still completes a pause waiting for data.
        Ready();
        m_bInReceive = false;
        return E_UNEXPECTED;
    }
    // The position is registered before scheduling, so it advances even for a sample the clock
    // then rejects.
    if (m_pPosition) m_pPosition->RegisterMediaTime(pMediaSample, m_pInputPin->CurrentStartTime());
    // A finished step holds the sample unscheduled, as if paused.
    if (m_bStreaming && !StepHolding() && !ScheduleSample(pMediaSample)) {
        // Receive turns this into NOERROR, so upstream keeps delivering after a dropped sample.
        m_bInReceive = false;
        return VFW_E_SAMPLE_REJECTED;
    }
    // m_SignalTime records the stop time of the sample now held.
    m_SignalTime = m_pInputPin->SampleProps()->tStop;
    // Held beyond Receive (a stopped renderer keeps it to repaint).
    m_pMediaSample = pMediaSample;
    // The renderer holds its own reference until ClearPendingSample, so the sample stays available
    // after upstream releases it.
    m_pMediaSample->AddRef();
    // Stopped or paused, the held frame becomes available for a repaint.
    if (!m_bStreaming) SetRepaintStatus(TRUE);
    return NOERROR;
}

HRESULT CBaseRenderer::Receive(IMediaSample* pSample) {
    HRESULT hr = PrepareReceive(pSample);
    // A sample the clock rejected counts as success upstream; other failures pass through.
    if (FAILED(hr)) return hr == VFW_E_SAMPLE_REJECTED ? NOERROR : hr;

    if (m_State == State_Paused) {
        PrepareRender();
        // The in-receive flag is dropped before the interface lock is taken, so a Stop or flush
        // that holds the lock and waits for Receive cannot deadlock.
        m_bInReceive = false;
        {
            CAutoLock cRendererLock(&m_InterfaceLock);
            // A stop that slipped in meanwhile has already cleared the sample, so it is abandoned.
            if (m_State == State_Stopped) return NOERROR;
            m_bInReceive = true;
            CAutoLock cSampleLock(&m_RendererLock);
            OnReceiveFirstSample(pSample);
        }
        // The first sample completes the pause. The wait that follows lasts until Run schedules
        // the sample or a state change releases the thread.
        Ready();
    }
    // Wait for the clock, or for a state change to release us.
    hr = WaitForRenderTime();
    // A released wait is not an error upstream; the held sample is left for Stop or the flush to
    // clear.
    if (FAILED(hr)) {
        m_bInReceive = false;
        return NOERROR;
    }
    PrepareRender();
    // Cleared before retaking the lock for the same reason as in the paused branch above.
    m_bInReceive = false;
    CAutoLock cRendererLock(&m_InterfaceLock);
    if (m_State == State_Stopped) return NOERROR;
    CAutoLock cSampleLock(&m_RendererLock);
    // Render returns NOERROR only when it actually drew the sample, so only drawn frames count
    // toward a step.
    if (Render(m_pMediaSample) == NOERROR) CountStepFrame();
    ClearPendingSample();
    // An end of stream that arrived while this sample was held is sent now that it has been
    // rendered.
    SendEndOfStream();
    CancelNotification();
    return NOERROR;
}

BOOL CBaseRenderer::HaveCurrentSample() {
    CAutoLock cRendererLock(&m_RendererLock);
    return m_pMediaSample != NULL;
}

// The caller owns the returned reference and must Release it. NULL means no sample is held.
IMediaSample* CBaseRenderer::GetCurrentSample() {
    CAutoLock cRendererLock(&m_RendererLock);
    if (m_pMediaSample) m_pMediaSample->AddRef();
    return m_pMediaSample;
}

// S_FALSE when no sample is held or the renderer is not streaming. The render hooks run in order:
// start, draw, end.
HRESULT CBaseRenderer::Render(IMediaSample* pMediaSample) {
    if (pMediaSample == NULL) return S_FALSE;
    // Not running: the sample is kept for repainting, not rendered.
    if (!m_bStreaming) return S_FALSE;
    OnRenderStart(pMediaSample);
    DoRenderSample(pMediaSample);
    OnRenderEnd(pMediaSample);
    return NOERROR;
}

// Polls once per millisecond until the streaming thread clears m_bInReceive. Callers may hold the
// interface lock because Receive clears the flag before taking it.
void CBaseRenderer::WaitForReceiveToComplete() {
    while (m_bInReceive)
        Sleep(1);
}
