// An in-place audio effect: multiplies 16-bit PCM samples by a gain in
// percent (ISdkExampleVolume; 100 leaves the sound as it is) and clips what
// leaves the 16-bit range rather than letting it wrap into a crackle. The
// gain may change while the graph runs; each buffer is scaled by one value.
#include <initguid.h>
#include <streams.h>

#include <mmreg.h>

#include <atomic>
#include <cstdint>

#include "sdkfilters_ids.h"

namespace {

// Buffers pass straight through CTransInPlaceFilter, which has Transform rewrite each one in
// place. The filter also answers for ISdkExampleVolume.
class CVolume : public CTransInPlaceFilter, public ISdkExampleVolume {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        CUnknown* p = new (std::nothrow) CVolume(pUnk, phr);
        if (!p && phr) *phr = E_OUTOFMEMORY;
        return p;
    }

    // Routes ISdkExampleVolume's IUnknown methods to the filter's outer unknown, so both
    // interfaces share one reference count.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_ISdkExampleVolume) return GetInterface((ISdkExampleVolume*)this, ppv);
        return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    // Rejects only negative gains and has no upper limit. The atomic store lets the streaming
    // thread read the value while it changes.
    STDMETHODIMP SetGain(LONG percent) override {
        if (percent < 0) return E_INVALIDARG;
        m_percent = percent;
        return S_OK;
    }
    STDMETHODIMP GetGain(LONG* percent) override {
        CheckPointer(percent, E_POINTER);
        *percent = m_percent;
        return S_OK;
    }

    // Accepts only 16-bit PCM. The format length is checked before the cast, so reading
    // wBitsPerSample stays inside the format block.
    HRESULT CheckInputType(const CMediaType* mt) override {
        if (!IsEqualGUID(*mt->Type(), MEDIATYPE_Audio) ||
            !IsEqualGUID(*mt->Subtype(), MEDIASUBTYPE_PCM) ||
            !IsEqualGUID(*mt->FormatType(), FORMAT_WaveFormatEx) ||
            mt->FormatLength() < sizeof(PCMWAVEFORMAT))
            return VFW_E_TYPE_NOT_ACCEPTED;
        const auto* wfx = (const PCMWAVEFORMAT*)mt->Format();
        return wfx->wf.wFormatTag == WAVE_FORMAT_PCM && wfx->wBitsPerSample == 16
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }

    // Reads m_percent once, so a concurrent SetGain takes effect only between buffers. The product
    // is 64-bit, so a large gain cannot overflow before clipping. For example, 20000 at 200% gives
    // 40000, which clips to 32767. Division truncates toward zero: 3 at 50% gives 1.
    HRESULT Transform(IMediaSample* pSample) override {
        BYTE* data = NULL;
        HRESULT hr = pSample->GetPointer(&data);
        if (FAILED(hr)) return hr;
        const int64_t percent = m_percent;
        auto* samples = (int16_t*)data;
        // Whole 16-bit samples only; an odd trailing byte is left as it is.
        const LONG count = pSample->GetActualDataLength() / 2;
        for (LONG i = 0; i < count; i++) {
            const int64_t v = samples[i] * percent / 100;
            samples[i] = (int16_t)(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
        }
        return S_OK;
    }

private:
    CVolume(LPUNKNOWN pUnk, HRESULT* phr)
        : CTransInPlaceFilter(NAME("Example volume"), pUnk, CLSID_SdkExampleVolume, phr) {}
    // Starts at 100, which leaves samples unchanged.
    std::atomic<LONG> m_percent{100};
};

// Registration: PCM in, PCM out, with MERIT_DO_NOT_USE so automatic graph building skips the
// filter.
const AMOVIESETUP_MEDIATYPE sudPcm = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_PIN sudPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudPcm},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudPcm},
};
const AMOVIESETUP_FILTER sudVolume = {&CLSID_SdkExampleVolume, L"SDK Example Volume",
                                      MERIT_DO_NOT_USE, 2, sudPins};

} // namespace

CFactoryTemplate g_Templates[] = {
    {L"SDK Example Volume", &CLSID_SdkExampleVolume, CVolume::CreateInstance, NULL, &sudVolume},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
