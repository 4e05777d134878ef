// A renderer that appends the bytes of every sample it receives to a file
// (IFileSinkFilter names it). It takes any type and renders each sample as
// soon as it comes: a dump has no picture to keep in time. The file is
// created when the filter leaves the stopped state and closed when it
// stops; without a file name the filter cannot pause.
#include <initguid.h>
#include <streams.h>

#include "filesink.h"
#include "sdkfilters_ids.h"

namespace {

class CDump : public CBaseRenderer, public IFileSinkFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        CUnknown* p = new (std::nothrow) CDump(pUnk, phr);
        if (!p && phr) *phr = E_OUTOFMEMORY;
        return p;
    }
    ~CDump() { Close(); }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IFileSinkFilter) return GetInterface((IFileSinkFilter*)this, ppv);
        return CBaseRenderer::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*) override {
        CAutoLock lock(&m_InterfaceLock);
        return m_name.Set(pszFileName, m_State);
    }
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override {
        CAutoLock lock(&m_InterfaceLock);
        return m_name.Get(ppszFileName, pmt);
    }

    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT ShouldDrawSampleNow(IMediaSample*, REFERENCE_TIME*, REFERENCE_TIME*) override {
        return S_OK;
    }
    HRESULT DoRenderSample(IMediaSample* pSample) override {
        BYTE* p = NULL;
        if (!m_file || FAILED(pSample->GetPointer(&p))) return E_UNEXPECTED;
        size_t n = (size_t)pSample->GetActualDataLength();
        return std::fwrite(p, 1, n, m_file) == n ? S_OK : E_FAIL;
    }
    HRESULT Active() override { return m_name.Open(&m_file); }
    HRESULT Inactive() override {
        Close();
        return CBaseRenderer::Inactive();
    }

private:
    CDump(LPUNKNOWN pUnk, HRESULT* phr)
        : CBaseRenderer(CLSID_SdkExampleDump, NAME("Example dump"), pUnk, phr) {}
    void Close() {
        if (m_file) std::fclose(m_file);
        m_file = NULL;
    }
    CFileSinkName m_name;
    FILE* m_file = NULL;
};

const AMOVIESETUP_MEDIATYPE sudAny = {&MEDIATYPE_NULL, &MEDIASUBTYPE_NULL};
const AMOVIESETUP_PIN sudPin = {L"Input", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudAny};
const AMOVIESETUP_FILTER sudDump = {&CLSID_SdkExampleDump, L"SDK Example Dump", MERIT_DO_NOT_USE, 1,
                                    &sudPin};

} // namespace

CFactoryTemplate g_Templates[] = {
    {L"SDK Example Dump", &CLSID_SdkExampleDump, CDump::CreateInstance, NULL, &sudDump},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
