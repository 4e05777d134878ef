// CBaseRenderer: a filter with one input pin that presents each sample at
// its time on the reference clock. Receive runs on the upstream thread and
// holds it until the sample is due (WaitForRenderTime), then renders it
// (Render: OnRenderStart, DoRenderSample, OnRenderEnd). Paused, the first
// sample completes the state change and is held; running, samples are
// scheduled with the clock's AdviseTime. End of stream becomes EC_COMPLETE
// once the last sample has been rendered while running.
//
// Frame stepping (IVideoFrameStep, driven by the graph): Step(n) counts the
// next n rendered frames down; the last one sends EC_STEP_COMPLETE, and from
// then the renderer holds the next sample (and end of stream) as if paused,
// until it pauses and runs again or the step is cancelled. Stop cancels a
// step; a pause keeps what is left of it.
//
// Locking: m_InterfaceLock is the filter lock (state changes, connection);
// m_RendererLock guards the sample and the end-of-stream state. The
// interface lock is always taken first.
#pragma once
#include "baseclasses/amfilter.h"
#include "baseclasses/ctlutil.h"
#include "baseclasses/renderquality.h"
#include "qualprop.h"

class CBaseRenderer;

// The renderer's pass-through: seeking goes upstream; the current position
// is the start of the sample rendered last (within its segment).
class CRendererPosPassThru : public CPosPassThru {
public:
    CRendererPosPassThru(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, IPin* pPin);

    HRESULT RegisterMediaTime(IMediaSample* pMediaSample, REFERENCE_TIME tSegmentStart = 0);
    HRESULT RegisterMediaTime(LONGLONG StartTime, LONGLONG EndTime);
    HRESULT GetMediaTime(LONGLONG* pStartTime, LONGLONG* pEndTime) override;
    HRESULT ResetMediaTime();
    // At end of stream the position is the stop position.
    HRESULT EOS();

private:
    CCritSec m_PositionLock;
    LONGLONG m_StartMedia;
    LONGLONG m_EndMedia;
    BOOL m_bReset;
};

class CRendererInputPin : public CBaseInputPin {
public:
    CRendererInputPin(CBaseRenderer* pRenderer, HRESULT* phr, LPCWSTR Name);

    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    // A failure other than a stop, flush or abort is a run-time error: the
    // graph hears EC_ERRORABORT and, when running, EC_COMPLETE.
    STDMETHODIMP Receive(IMediaSample* pMediaSample) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;

    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    IMemAllocator inline* Allocator() const { return m_pAllocator; }

protected:
    CBaseRenderer* m_pRenderer;
};

class CBaseRenderer : public CBaseFilter, public IVideoFrameStep {
protected:
    friend class CRendererInputPin;

    CRendererPosPassThru* m_pPosition; // made on first IMediaSeeking/IMediaPosition request
    CAMEvent m_RenderEvent;            // signalled by the clock when the sample is due
    CAMEvent m_ThreadSignal;           // set: the waiting streaming thread must let go
    CAMEvent m_evComplete;             // set when the state change has completed
    BOOL m_bAbort;                     // stop rendering (a run-time error, or the derived filter)
    BOOL m_bStreaming;                 // running: samples are scheduled and rendered
    DWORD_PTR m_dwAdvise;              // the clock's advise cookie
    IMediaSample* m_pMediaSample;      // the sample waiting to be (or last) rendered
    BOOL m_bEOS;                       // end of stream received
    BOOL m_bEOSDelivered;              // EC_COMPLETE sent
    CRendererInputPin* m_pInputPin;
    CCritSec m_InterfaceLock;
    CCritSec m_RendererLock;
    IQualityControl* m_pQSink;
    BOOL m_bRepaintStatus; // an EC_REPAINT may be sent
    std::atomic<bool> m_bInReceive;
    REFERENCE_TIME m_SignalTime; // end time of the last sample
    CCritSec m_ObjectCreationLock;
    LONG m_lFramesToStep; // frames left to step; 0: step done, holding; -1: not stepping

    // Under m_RendererLock: the step has rendered its frames and holds the rest.
    BOOL StepHolding() { return m_lFramesToStep == 0; }
    // Counts a rendered frame against the step; sends EC_STEP_COMPLETE on the last.
    void CountStepFrame();
    // Ends a step (cancelled or done with) and schedules a sample it held.
    void EndStep();
    // Running, under m_RendererLock: schedules the held sample, or with none
    // sends the end of stream that waited for it.
    HRESULT ScheduleHeldSample();

public:
    CBaseRenderer(REFCLSID RenderClass, LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CBaseRenderer();

    DECLARE_IUNKNOWN
    // IVideoFrameStep. Step arms the count only: the graph runs and pauses.
    // pStepObject must be null. A renderer that cannot step overrides CanStep.
    STDMETHODIMP Step(DWORD dwFrames, IUnknown* pStepObject) override;
    STDMETHODIMP CanStep(LONG bMultiple, IUnknown* pStepObject) override;
    STDMETHODIMP CancelStep() override;

    virtual HRESULT GetMediaPositionInterface(REFIID riid, void** ppv);
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    virtual HRESULT SourceThreadCanWait(BOOL bCanWait);
    // Waits for the clock (or, without one, returns at once); VFW_E_STATE_CHANGED
    // when a stop or flush released the thread instead.
    virtual HRESULT WaitForRenderTime();
    // S_OK when the new state is complete; S_FALSE while paused waiting for a sample.
    virtual HRESULT CompleteStateChange(FILTER_STATE OldState);

    BOOL IsEndOfStream() { return m_bEOS; }
    BOOL IsEndOfStreamDelivered() { return m_bEOSDelivered; }
    BOOL IsStreaming() { return m_bStreaming; }
    void SetAbortSignal(BOOL bAbort) { m_bAbort = bAbort; }
    // The sample that completes a pause, before it waits for its time.
    virtual void OnReceiveFirstSample(IMediaSample*) {}
    CAMEvent* GetRenderEvent() { return &m_RenderEvent; }

    void Ready() { m_evComplete.Set(); }
    void NotReady() { m_evComplete.Reset(); }
    BOOL CheckReady() { return m_evComplete.Check(); }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    FILTER_STATE GetRealState() { return m_State; }
    // EC_REPAINT, once until the next sample, unless flushing, aborted or at end.
    void SendRepaint();
    void SetRepaintStatus(BOOL bRepaint);

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME StartTime) override;
    // VFW_S_STATE_INTERMEDIATE while a pause waits for its first sample.
    STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;

    virtual void OnRenderStart(IMediaSample*) {}
    virtual void OnRenderEnd(IMediaSample*) {}
    virtual HRESULT OnStartStreaming() { return NOERROR; }
    virtual HRESULT OnStopStreaming() { return NOERROR; }
    virtual void OnWaitStart() {}
    virtual void OnWaitEnd() {}
    virtual void PrepareRender() {}

    // Scheduling: TRUE when the sample will be rendered (now or at its time).
    virtual BOOL ScheduleSample(IMediaSample* pMediaSample);
    // S_OK: render now (no time or no clock); S_FALSE: at its time; failure: drop.
    virtual HRESULT GetSampleTimes(IMediaSample* pMediaSample, REFERENCE_TIME* pStartTime,
                                   REFERENCE_TIME* pEndTime);
    virtual HRESULT ShouldDrawSampleNow(IMediaSample* pMediaSample, REFERENCE_TIME* ptrStart,
                                        REFERENCE_TIME* ptrEnd);

    // End of stream.
    HRESULT NotifyEndOfStream();
    virtual HRESULT SendEndOfStream();
    virtual HRESULT ResetEndOfStream();
    virtual HRESULT EndOfStream();

    void SignalTimerFired() { m_dwAdvise = 0; }
    virtual HRESULT CancelNotification();
    virtual HRESULT ClearPendingSample();

    virtual HRESULT Active() { return NOERROR; }
    virtual HRESULT Inactive();
    virtual HRESULT StartStreaming();
    virtual HRESULT StopStreaming();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();

    virtual HRESULT BreakConnect();
    virtual HRESULT SetMediaType(const CMediaType*) { return NOERROR; }
    virtual HRESULT CompleteConnect(IPin* pReceivePin);

    virtual HRESULT PrepareReceive(IMediaSample* pMediaSample);
    virtual HRESULT Receive(IMediaSample* pMediaSample);
    virtual BOOL HaveCurrentSample();
    // The held sample with a reference, or null.
    virtual IMediaSample* GetCurrentSample();
    virtual HRESULT Render(IMediaSample* pMediaSample);

    // What the derived renderer supplies.
    virtual HRESULT DoRenderSample(IMediaSample* pMediaSample) = 0;
    virtual HRESULT CheckMediaType(const CMediaType*) = 0;

    void WaitForReceiveToComplete();
};

// CBaseVideoRenderer: a CBaseRenderer that manages quality for video. A
// sample whose time has already passed is drawn at once; one that would
// reach the screen after its own end time is dropped (never the first after
// streaming starts, and never more than MaxDropsInARow in a row, so the
// picture keeps moving). How late each frame is goes upstream as a quality
// message: to the sink set with IQualityControl::SetSink, otherwise to the
// pin feeding the renderer. The figures since streaming started are read
// through IQualProp. A derived renderer that overrides OnRenderStart or
// OnRenderEnd calls these versions, which time the drawing.
class CBaseVideoRenderer : public CBaseRenderer, public IQualProp, public IQualityControl {
public:
    static const int MaxDropsInARow = 4;

    CBaseVideoRenderer(REFCLSID RenderClass, LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CBaseVideoRenderer();

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IQualityControl: nothing is downstream of a renderer, so Notify is
    // refused; SetSink redirects the renderer's own messages.
    STDMETHODIMP Notify(IBaseFilter* pSelf, Quality q) override;
    STDMETHODIMP SetSink(IQualityControl* piqc) override;

    // IQualProp.
    STDMETHODIMP get_FramesDroppedInRenderer(int* cFramesDropped) override;
    STDMETHODIMP get_FramesDrawn(int* pcFramesDrawn) override;
    STDMETHODIMP get_AvgFrameRate(int* piAvgFrameRate) override;
    STDMETHODIMP get_Jitter(int* piJitter) override;
    STDMETHODIMP get_AvgSyncOffset(int* piAvg) override;
    STDMETHODIMP get_DevSyncOffset(int* piDev) override;

    // S_OK: draw now; S_FALSE: wait for its time; E_FAIL: drop it.
    HRESULT ShouldDrawSampleNow(IMediaSample* pMediaSample, REFERENCE_TIME* ptrStart,
                                REFERENCE_TIME* ptrEnd) override;
    void OnRenderStart(IMediaSample* pMediaSample) override;
    void OnRenderEnd(IMediaSample* pMediaSample) override;
    HRESULT StartStreaming() override;

    // Sends a quality message: to the sink, or to the upstream pin.
    virtual HRESULT SendQuality(REFERENCE_TIME trLate, REFERENCE_TIME trRealStream);
    // Starts the figures over; StartStreaming calls it.
    virtual void ResetStreamingTimes();

protected:
    // The clock's time now, or (without a clock) a steady time.
    REFERENCE_TIME ClockNow();

    kv::media::RendererQuality m_Quality;
    CCritSec m_QualityLock;         // the fields below
    int m_nDropsInARow;             // frames dropped since the last one drawn
    BOOL m_bFirstFrame;             // the next frame is the first since streaming started
    BOOL m_bLateLastTime;           // the last quality message said "late"
    REFERENCE_TIME m_trRenderAvg;   // running average of the time DoRenderSample takes
    REFERENCE_TIME m_trRenderStart; // when the current draw began
    REFERENCE_TIME m_trFrame;       // the current frame's length (0: unknown)
    uint64_t m_nSequence;           // frames handed to DoRenderSample
};
