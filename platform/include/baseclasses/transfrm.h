// CTransformFilter: one input pin, one output pin, and each input sample
// transformed into a new sample of the output allocator. The derived filter
// supplies CheckInputType, CheckTransform, GetMediaType, DecideBufferSize
// and Transform; the base owns the pins, state changes, flushing, end of
// stream, quality messages and seeking (passed upstream).
//
// Locking: m_csFilter guards state and connections; m_csReceive is held
// while a sample is processed, so Stop waits for the sample in progress.
#pragma once
#include "baseclasses/amfilter.h"
#include "baseclasses/ctlutil.h"

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
    friend class CTransformFilter;

public:
    CTransformInputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                       LPCWSTR pName);

    STDMETHODIMP QueryId(LPWSTR* Id) override;

    // The filter's CheckInputType, and CheckTransform against the output
    // type when the output is already connected.
    HRESULT CheckMediaType(const CMediaType* mtIn) override;
    HRESULT SetMediaType(const CMediaType* mt) override;
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;

    // Under the filter's receive lock: the base checks, then the filter's Receive.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    // Both pins must be connected (VFW_E_NOT_CONNECTED otherwise).
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    CMediaType& CurrentMediaType() { return m_mt; }

protected:
    CTransformFilter* m_pTransformFilter;
};

class CTransformOutputPin : public CBaseOutputPin {
    friend class CTransformFilter;

public:
    CTransformOutputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                        LPCWSTR pName);
    ~CTransformOutputPin();

    // IMediaSeeking and IMediaPosition come from a CPosPassThru on the
    // filter's input pin, made on first request.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;

    // The output connects only once the input is connected (E_UNEXPECTED).
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT CheckMediaType(const CMediaType* mtOut) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;

    // A quality message from downstream: the filter's AlterQuality first;
    // when it answers S_FALSE the message goes on upstream.
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

    CMediaType& CurrentMediaType() { return m_mt; }

protected:
    CTransformFilter* m_pTransformFilter;
    IUnknown* m_pPosition;
};

class CTransformFilter : public CBaseFilter {
    friend class CTransformInputPin;
    friend class CTransformOutputPin;

public:
    CTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid);
    ~CTransformFilter();

    int GetPinCount() override { return 2; }
    // Makes both pins ("XForm In", "XForm Out") on first use unless the
    // derived filter made its own in its constructor.
    CBasePin* GetPin(int n) override;
    // "In" and "Out" name the pins.
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // What the derived filter supplies.
    // S_OK: deliver pOut; S_FALSE: drop this sample (quality); failure: stop.
    virtual HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut);
    virtual HRESULT CheckInputType(const CMediaType* mtIn) = 0;
    virtual HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) = 0;
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) = 0;

    // Optional hooks.
    virtual HRESULT StartStreaming() { return NOERROR; }
    virtual HRESULT StopStreaming() { return NOERROR; }
    // S_FALSE: not handled, pass the message upstream.
    virtual HRESULT AlterQuality(Quality) { return S_FALSE; }
    virtual HRESULT SetMediaType(PIN_DIRECTION, const CMediaType*) { return NOERROR; }
    virtual HRESULT CheckConnect(PIN_DIRECTION, IPin*) { return NOERROR; }
    virtual HRESULT BreakConnect(PIN_DIRECTION) { return NOERROR; }
    virtual HRESULT CompleteConnect(PIN_DIRECTION, IPin*) { return NOERROR; }

    // Streaming, called by the input pin.
    virtual HRESULT Receive(IMediaSample* pSample);
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    CCritSec* pStateLock() { return &m_csFilter; }

protected:
    // A buffer of the output allocator carrying the input sample's times,
    // flags and media times.
    HRESULT InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample);
    // What follows a Transform: S_OK delivers the sample, S_FALSE drops it
    // for quality; anything else is the failure Receive returns.
    HRESULT DeliverTransformed(HRESULT hrTransform, IMediaSample* pSample);

    BOOL m_bEOSDelivered;   // end of stream sent while the input was unconnected
    BOOL m_bSampleSkipped;  // the last sample was dropped (the next is marked)
    BOOL m_bQualityChanged; // EC_QUALITY_CHANGE sent since the last Pause

    CCritSec m_csFilter;
    CCritSec m_csReceive;

    CTransformInputPin* m_pInput;
    CTransformOutputPin* m_pOutput;
};
