// CqvFilter: the base of every video filter of the toolkit. One input pin and
// one output pin, both carrying uncompressed 24-bit RGB video of the same
// type. The base owns negotiation, buffer sizing, frame geometry, the frame
// counter, state changes, flushing and quality; a derived filter supplies
// InitVars (once per output connection) and TransformFrame (once per frame).
//
// A frame is packed B, G, R bytes; pixel (x, y) starts at y * nRow + x * nPixel,
// and memory row 0 is the bottom of the picture when the format's height is
// positive (bottom-up), the top when it is negative.
//
// Threads and locks: graph building, state changes and flushing run on the
// application thread under the filter lock (also the lock of both pins);
// samples and end of stream arrive on the upstream streaming thread under the
// receive lock, and TransformFrame runs there. The filter lock is always taken
// before the receive lock.
#pragma once
#include "streams.h"

class CqvFilter;

class CqvInputPin : public CBaseInputPin {
    friend class CqvFilter;
    friend class CqvOutputPin;

public:
    CqvInputPin(LPCTSTR pObjectName, CqvFilter* pFilter, HRESULT* phr, LPCWSTR pName);

    // Connection: the filter's hooks run before (check, break, complete) or
    // after (set type) the platform pin's own step.
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;

    // Streaming, on the upstream thread under the receive lock.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    HRESULT CheckStreaming() override;

    // Flushing, under the filter lock; both pins must be connected.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

protected:
    CqvFilter* m_pQvFilter;
};

class CqvOutputPin : public CBaseOutputPin {
    friend class CqvFilter;

public:
    CqvOutputPin(LPCTSTR pObjectName, CqvFilter* pFilter, HRESULT* phr, LPCWSTR pName);
    ~CqvOutputPin() override;

    // Seeking requests (IMediaSeeking, IMediaPosition) go upstream through a
    // pass-through object made on first demand.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;

    // Quality notices from downstream: the filter's AlterQuality, else upstream.
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

protected:
    CqvFilter* m_pQvFilter;
    IUnknown* m_pPosition;
};

class CqvFilter : public CBaseFilter {
    friend class CqvInputPin;
    friend class CqvOutputPin;

public:
    CqvFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid);
    ~CqvFilter() override;

    // Frame geometry, set at each output connection (DecideBufferSize).
    int gSrcSize;   // bytes per frame; a derived InitVars may lower it
    int nPixel;     // bytes per pixel (3)
    int xImage;     // pixels per row
    int yImage;     // rows, with the sign of the format's height
    int nRow;       // bytes per row, a multiple of 4
    int FrameCnt;   // frames handed to TransformFrame since the geometry was set
    bool CopyFrame; // each output frame starts as a copy of the input (else zeros)

protected:
    bool m_bEOSDelivered;   // end of stream sent downstream by the filter itself
    bool m_bSampleSkipped;  // the previous frame was not delivered
    bool m_bQualityChanged; // EC_QUALITY_CHANGE sent since the last pause
    CCritSec m_csFilter;    // state, connections, flushing; the pins' lock
    CCritSec m_csReceive;   // held while a sample or end of stream is processed

public:
    CqvInputPin* m_pInput;
    CqvOutputPin* m_pOutput;

    // What a derived filter supplies and may override, in this order.
    virtual HRESULT InitVars() = 0;
    virtual HRESULT TransformFrame(BYTE* pInData, BYTE* pOutData) = 0;
    virtual HRESULT StartStreaming();
    virtual HRESULT StopStreaming();
    virtual HRESULT AlterQuality(Quality q);
    virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt);
    virtual HRESULT CheckConnect(PIN_DIRECTION dir, IPin* pPin);
    virtual HRESULT BreakConnect(PIN_DIRECTION dir);
    virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin);
    virtual HRESULT Receive(IMediaSample* pSample);
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    // Fixed for every filter: the accepted format, the buffer sizing and the
    // per-frame hand-over.
    HRESULT CheckInputType(const CMediaType* mtIn);
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut);
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties);
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut);
    HRESULT InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample);
    HRESULT CopySampleProperties(IMediaSample* pSource, IMediaSample* pDest);

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
};
