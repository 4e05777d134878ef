// CSource and CSourceStream: push sources streaming on their own threads.
#include "streams.h"
#include <chrono>
#include <cwchar>

CSource::CSource(LPCTSTR pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT*)
    : CSource(pName, lpunk, clsid) {}

CSource::CSource(LPCTSTR pName, LPUNKNOWN lpunk, CLSID clsid)
    : CBaseFilter(pName, lpunk, &m_cStateLock, clsid), m_iPins(0), m_paStreams(NULL) {}

CSource::~CSource() {
    // Each stream removes itself from m_paStreams when deleted.
    while (m_iPins != 0)
        delete m_paStreams[m_iPins - 1];
}

HRESULT CSource::AddPin(CSourceStream* pStream) {
    CAutoLock lock(&m_cStateLock);
    // The array grows by one entry on each add, and if the allocation fails the old array and
    // count are left as they were.
    auto** paStreams = new (std::nothrow) CSourceStream*[m_iPins + 1];
    if (!paStreams) return E_OUTOFMEMORY;
    for (int i = 0; i < m_iPins; i++)
        paStreams[i] = m_paStreams[i];
    paStreams[m_iPins] = pStream;
    delete[] m_paStreams;
    m_paStreams = paStreams;
    m_iPins++;
    IncrementPinVersion();
    return S_OK;
}

HRESULT CSource::RemovePin(CSourceStream* pStream) {
    for (int i = 0; i < m_iPins; i++) {
        if (m_paStreams[i] == pStream) {
            // Later entries move down one place, so pin numbers keep no gaps; the array is freed
            // when the last pin goes.
            for (int j = i; j + 1 < m_iPins; j++)
                m_paStreams[j] = m_paStreams[j + 1];
            if (--m_iPins == 0) {
                delete[] m_paStreams;
                m_paStreams = NULL;
            }
            IncrementPinVersion();
            return S_OK;
        }
    }
    return S_FALSE;
}

STDMETHODIMP CSource::FindPin(LPCWSTR Id, IPin** ppPin) {
    CheckPointer(ppPin, E_POINTER);
    CheckPointer(Id, E_POINTER);
    for (int i = 0; i < m_iPins; i++) {
        // Pins are matched by name, and a pin that is found is handed out with a reference added.
        if (std::wcscmp(m_paStreams[i]->Name(), Id) == 0) {
            *ppPin = m_paStreams[i];
            (*ppPin)->AddRef();
            return S_OK;
        }
    }
    *ppPin = NULL;
    return VFW_E_NOT_FOUND;
}

int CSource::FindPinNumber(IPin* iPin) {
    for (int i = 0; i < m_iPins; ++i)
        if ((IPin*)m_paStreams[i] == iPin) return i;
    // A pin not found here gives -1.
    return -1;
}

int CSource::GetPinCount() {
    CAutoLock lock(&m_cStateLock);
    return m_iPins;
}

CBasePin* CSource::GetPin(int n) {
    CAutoLock lock(&m_cStateLock);
    if (n >= 0 && n < m_iPins) return m_paStreams[n];
    return NULL;
}

CSourceStream::CSourceStream(LPCTSTR pObjectName, HRESULT* phr, CSource* ps, LPCWSTR pPinName)
    : CBaseOutputPin(pObjectName, ps, ps->pStateLock(), phr, pPinName), m_pFilter(ps) {
    HRESULT hr = m_pFilter->AddPin(this);
    // AddPin failure is reported through phr, and the stream is then not among the filter's pins.
    if (FAILED(hr) && phr) *phr = hr;
}

CSourceStream::~CSourceStream() {
    m_pFilter->RemovePin(this);
}

HRESULT CSourceStream::CheckMediaType(const CMediaType* pMediaType) {
    CAutoLock lock(m_pFilter->pStateLock());
    CMediaType mt;
    if (FAILED(GetMediaType(&mt))) return E_FAIL;
    // The single type from GetMediaType is the only one accepted.
    return mt == *pMediaType ? NOERROR : E_FAIL;
}

HRESULT CSourceStream::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    // Only position 0 holds a type; higher positions report the end of the list.
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    return GetMediaType(pMediaType);
}

STDMETHODIMP CSourceStream::QueryId(LPWSTR* Id) {
    return CBaseOutputPin::QueryId(Id);
}

HRESULT CSourceStream::Active() {
    CAutoLock lock(m_pFilter->pStateLock());
    // An already active filter is left as it is, and an unconnected pin starts no thread.
    if (m_pFilter->IsActive()) return S_FALSE;
    if (!IsConnected()) return NOERROR;
    if (ThreadExists()) return E_UNEXPECTED;
    // Steps run in order: the base pin goes active, then the worker thread is created, initialised
    // through CMD_INIT, and paused so it begins streaming.
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) return hr;
    if (!Create()) {
        hr = E_FAIL;
    } else {
        hr = Init();
        if (SUCCEEDED(hr)) return Pause();
        Close(); // the worker answered the failed start and ended
    }
    CBaseOutputPin::Inactive(); // give the committed buffers back
    return hr;
}

// Decommitting first releases a thread waiting for a buffer, then the thread
// is told to stop and to exit, and joined.
HRESULT CSourceStream::Inactive() {
    if (!IsConnected()) return NOERROR;
    HRESULT hr = CBaseOutputPin::Inactive();
    if (FAILED(hr)) return hr;
    if (ThreadExists()) {
        hr = Stop();
        if (FAILED(hr)) return hr;
        hr = Exit();
        if (FAILED(hr)) return hr;
        Close();
    }
    return NOERROR;
}

DWORD CSourceStream::ThreadProc() {
    HRESULT hr;
    Command com;
    do {
        com = GetRequest();
        // Until the first CMD_INIT, any other command is answered with E_UNEXPECTED.
        if (com != CMD_INIT) Reply((DWORD)E_UNEXPECTED);
    } while (com != CMD_INIT);

    hr = OnThreadCreate();
    if (FAILED(hr)) {
        // A failed thread setup still runs OnThreadDestroy before the failure goes back to Init.
        OnThreadDestroy();
        Reply(hr);
        return 1;
    }
    Reply(NOERROR);

    for (;;) {
        com = GetRequest();
        switch (com) {
        case CMD_EXIT:
            Reply(NOERROR);
            OnThreadDestroy();
            return 0;
        case CMD_RUN:
        case CMD_PAUSE:
            Reply(NOERROR);
            // Run and pause both stream; when the loop ends the thread comes back here to wait for
            // the next command.
            DoBufferProcessingLoop();
            break;
        case CMD_STOP:
            Reply(NOERROR);
            break;
        default:
            Reply((DWORD)E_NOTIMPL);
            break;
        }
    }
}

HRESULT CSourceStream::DoBufferProcessingLoop() {
    Command com;
    OnThreadStartPlay();
    do {
        // CheckRequest only looks at a pending command, and buffers are filled and pushed until
        // one arrives.
        while (!CheckRequest(&com)) {
            IMediaSample* pSample = NULL;
            HRESULT hr = GetDeliveryBuffer(&pSample, NULL, NULL, 0);
            if (FAILED(hr)) {
                // Decommitted: wait for the stop request that follows.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            hr = FillBuffer(pSample);
            // FillBuffer's S_OK delivers the sample, S_FALSE ends the stream normally, and any
            // other result also ends it and reports EC_ERRORABORT with that code.
            if (hr == S_OK) {
                hr = Deliver(pSample);
                pSample->Release();
                if (hr != S_OK) return S_OK; // downstream refused: stop pushing
            } else if (hr == S_FALSE) {
                pSample->Release();
                DeliverEndOfStream();
                return S_OK;
            } else {
                pSample->Release();
                DeliverEndOfStream();
                m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
                return hr;
            }
        }
        // A stop is left for ThreadProc to answer; anything else is taken
        // and answered here while streaming goes on.
        if (com != CMD_STOP) {
            GetRequest();
            Reply(com == CMD_RUN || com == CMD_PAUSE ? NOERROR : (DWORD)E_UNEXPECTED);
        }
    } while (com != CMD_STOP);
    // S_FALSE marks a stop request; ThreadProc then reads and answers it.
    return S_FALSE;
}
