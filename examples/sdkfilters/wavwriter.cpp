// A WAV file writer: PCM audio in, a RIFF 'WAVE' file out (IFileSinkFilter
// names it). Not a renderer: it keeps no time and writes each buffer as it
// arrives; its CRenderedInputPin reports the end of the stream. The file is
// created with the header's sizes at zero when the filter leaves the
// stopped state, and the sizes are written when it stops, so a stopped
// filter always leaves a complete file. A stream that would outgrow the
// 32-bit sizes of RIFF is refused with an error instead of wrapping them.
#include <initguid.h>
#include <streams.h>

#include <aviriff.h>
#include <mmreg.h>

#include "filesink.h"
#include "sdkfilters_ids.h"

namespace {

// RIFF list, 'fmt ' chunk with the format, 'data' chunk header.
constexpr DWORD kFormatBytes = sizeof(PCMWAVEFORMAT);
constexpr DWORD kHeaderBytes =
    sizeof(RIFFLIST) + sizeof(RIFFCHUNK) + kFormatBytes + sizeof(RIFFCHUNK);
// The largest data chunk whose sizes (and pad byte) still fit in 32 bits.
constexpr ULONGLONG kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - sizeof(RIFFCHUNK)) - 1;

bool isPcm(const CMediaType* mt) {
    return IsEqualGUID(*mt->Type(), MEDIATYPE_Audio) &&
           IsEqualGUID(*mt->Subtype(), MEDIASUBTYPE_PCM) &&
           IsEqualGUID(*mt->FormatType(), FORMAT_WaveFormatEx) &&
           mt->FormatLength() >= sizeof(PCMWAVEFORMAT) &&
           ((const PCMWAVEFORMAT*)mt->Format())->wf.wFormatTag == WAVE_FORMAT_PCM;
}

class CWavWriter;

class CWavInputPin : public CRenderedInputPin {
public:
    CWavInputPin(CWavWriter* pFilter, CCritSec* pLock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* mt) override { return isPcm(mt) ? S_OK : S_FALSE; }
    STDMETHODIMP Receive(IMediaSample* pSample) override;

private:
    CWavWriter* m_pWriter;
};

class CWavWriter : public CBaseFilter, public IFileSinkFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        CUnknown* p = new (std::nothrow) CWavWriter(pUnk, phr);
        if (!p && phr) *phr = E_OUTOFMEMORY;
        return p;
    }
    ~CWavWriter() {
        Finish();
        delete m_pPin;
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IFileSinkFilter) return GetInterface((IFileSinkFilter*)this, ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*) override {
        CAutoLock lock(&m_Lock);
        return m_name.Set(pszFileName, m_State);
    }
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override {
        CAutoLock lock(&m_Lock);
        return m_name.Get(ppszFileName, pmt);
    }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : NULL; }

    STDMETHODIMP Pause() override {
        CAutoLock lock(&m_Lock);
        if (m_State == State_Stopped) {
            CAutoLock write(&m_WriteLock);
            HRESULT hr = Start();
            if (FAILED(hr)) return hr;
        }
        return CBaseFilter::Pause();
    }
    STDMETHODIMP Stop() override {
        CAutoLock lock(&m_Lock);
        HRESULT hr = CBaseFilter::Stop();
        CAutoLock write(&m_WriteLock);
        Finish();
        return hr;
    }

    HRESULT Write(IMediaSample* pSample) {
        CAutoLock write(&m_WriteLock);
        if (!m_file) return VFW_E_WRONG_STATE;
        BYTE* data = NULL;
        HRESULT hr = pSample->GetPointer(&data);
        if (FAILED(hr)) return hr;
        const LONG n = pSample->GetActualDataLength();
        if (m_dataBytes + n > kMaxDataBytes) return Abort(E_OUTOFMEMORY);
        if (std::fwrite(data, 1, (size_t)n, m_file) != (size_t)n) return Abort(E_FAIL);
        m_dataBytes += n;
        return S_OK;
    }

private:
    CWavWriter(LPUNKNOWN pUnk, HRESULT* phr)
        : CBaseFilter(NAME("Example WAV writer"), pUnk, &m_Lock, CLSID_SdkExampleWavWriter, phr),
          m_pPin(new CWavInputPin(this, &m_Lock, phr)) {}

    // Creates the file with the header, sizes still at zero.
    HRESULT Start() {
        HRESULT hr = m_name.Open(&m_file);
        if (FAILED(hr)) return hr;
        m_dataBytes = 0;
        return WriteHeader() ? S_OK : E_FAIL;
    }

    // The sizes go in once the data is all there; an odd data chunk gets
    // its pad byte.
    void Finish() {
        if (!m_file) return;
        if (m_dataBytes & 1) std::fputc(0, m_file);
        std::fseek(m_file, 0, SEEK_SET);
        WriteHeader();
        std::fclose(m_file);
        m_file = NULL;
    }

    bool WriteHeader() {
        PCMWAVEFORMAT format = {};
        if (m_pPin->IsConnected())
            CopyMemory(&format, m_pPin->CurrentMediaType().Format(), sizeof(format));
        const DWORD data = (DWORD)m_dataBytes;
        RIFFLIST riff = {MAKEFOURCC('R', 'I', 'F', 'F'),
                         kHeaderBytes - (DWORD)sizeof(RIFFCHUNK) + RIFFROUND(data),
                         MAKEFOURCC('W', 'A', 'V', 'E')};
        RIFFCHUNK fmt = {MAKEFOURCC('f', 'm', 't', ' '), kFormatBytes};
        RIFFCHUNK body = {MAKEFOURCC('d', 'a', 't', 'a'), data};
        return std::fwrite(&riff, sizeof(riff), 1, m_file) == 1 &&
               std::fwrite(&fmt, sizeof(fmt), 1, m_file) == 1 &&
               std::fwrite(&format, sizeof(format), 1, m_file) == 1 &&
               std::fwrite(&body, sizeof(body), 1, m_file) == 1;
    }

    HRESULT Abort(HRESULT hr) {
        NotifyEvent(EC_ERRORABORT, hr, 0);
        return hr;
    }

    CCritSec m_Lock;      // the filter's state
    CCritSec m_WriteLock; // the file, between the streaming thread and Stop
    CWavInputPin* m_pPin;
    CFileSinkName m_name;
    FILE* m_file = NULL;
    ULONGLONG m_dataBytes = 0;
};

CWavInputPin::CWavInputPin(CWavWriter* pFilter, CCritSec* pLock, HRESULT* phr)
    : CRenderedInputPin(NAME("Example WAV writer input"), pFilter, pLock, phr, L"Input"),
      m_pWriter(pFilter) {}

STDMETHODIMP CWavInputPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CRenderedInputPin::Receive(pSample);
    if (hr != S_OK) return hr;
    return m_pWriter->Write(pSample);
}

const AMOVIESETUP_MEDIATYPE sudPcm = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_PIN sudPin = {L"Input", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudPcm};
const AMOVIESETUP_FILTER sudWriter = {&CLSID_SdkExampleWavWriter, L"SDK Example WAV Writer",
                                      MERIT_DO_NOT_USE, 1, &sudPin};

} // namespace

CFactoryTemplate g_Templates[] = {
    {L"SDK Example WAV Writer", &CLSID_SdkExampleWavWriter, CWavWriter::CreateInstance, NULL,
     &sudWriter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
