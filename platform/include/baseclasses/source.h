// A source filter with push pins, each streaming on a thread of its own:
// derive the pin from CSourceStream and supply FillBuffer, GetMediaType
// (or CheckMediaType) and DecideBufferSize.
#pragma once
#include "baseclasses/amfilter.h"

class CSourceStream;

class CSource : public CBaseFilter {
public:
    CSource(LPCTSTR pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT* phr);
    CSource(LPCTSTR pName, LPUNKNOWN lpunk, CLSID clsid);
    ~CSource();

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    CCritSec* pStateLock() { return &m_cStateLock; }
    // Pins add and remove themselves (the filter deletes the remaining ones).
    HRESULT AddPin(CSourceStream* pStream);
    HRESULT RemovePin(CSourceStream* pStream);
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    int FindPinNumber(IPin* iPin);

protected:
    int m_iPins;
    CSourceStream** m_paStreams;
    CCritSec m_cStateLock;
};

class CSourceStream : public CAMThread, public CBaseOutputPin {
public:
    CSourceStream(LPCTSTR pObjectName, HRESULT* phr, CSource* pms, LPCWSTR pName);
    virtual ~CSourceStream();

protected:
    CSource* m_pFilter;

    // S_OK: deliver the sample; S_FALSE: end of stream; failure: stop with
    // an EC_ERRORABORT event.
    virtual HRESULT FillBuffer(IMediaSample* pSamp) = 0;
    virtual HRESULT OnThreadCreate() { return NOERROR; }
    virtual HRESULT OnThreadDestroy() { return NOERROR; }
    virtual HRESULT OnThreadStartPlay() { return NOERROR; }

public:
    // The streaming thread starts on Active and stops on Inactive.
    HRESULT Active() override;
    HRESULT Inactive() override;

    enum Command { CMD_INIT, CMD_PAUSE, CMD_RUN, CMD_STOP, CMD_EXIT };
    HRESULT Init() { return CallWorker(CMD_INIT); }
    HRESULT Exit() { return CallWorker(CMD_EXIT); }
    using CBaseOutputPin::Run;
    HRESULT Run() { return CallWorker(CMD_RUN); }
    HRESULT Pause() { return CallWorker(CMD_PAUSE); }
    HRESULT Stop() { return CallWorker(CMD_STOP); }

    // One proposed type by default (GetMediaType(CMediaType*)); pins with
    // several override GetMediaType(int, CMediaType*) and CheckMediaType.
    HRESULT CheckMediaType(const CMediaType* pMediaType) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    virtual HRESULT GetMediaType(CMediaType*) { return E_UNEXPECTED; }

    STDMETHODIMP QueryId(LPWSTR* Id) override;

protected:
    Command GetRequest() { return (Command)CAMThread::GetRequest(); }
    BOOL CheckRequest(Command* pCom) { return CAMThread::CheckRequest((DWORD*)pCom); }
    DWORD ThreadProc() override;
    virtual HRESULT DoBufferProcessingLoop();
};
