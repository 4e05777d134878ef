// An in-place video effect: scales every byte of RGB24 or RGB32 frames by a
// gain (in percent, 100 leaves the picture as it is), working on the sample
// it receives. The base class copies only when the samples cannot be
// shared. The audio counterpart is the volume.
#include <initguid.h>
#include <streams.h>

#include "sdkfilters_ids.h"

namespace {

class CGain : public CTransInPlaceFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        CUnknown* p = new (std::nothrow) CGain(pUnk, phr);
        if (!p && phr) *phr = E_OUTOFMEMORY;
        return p;
    }

    HRESULT CheckInputType(const CMediaType* mt) override {
        if (!IsEqualGUID(*mt->Type(), MEDIATYPE_Video)) return VFW_E_TYPE_NOT_ACCEPTED;
        if (!IsEqualGUID(*mt->Subtype(), MEDIASUBTYPE_RGB24) &&
            !IsEqualGUID(*mt->Subtype(), MEDIASUBTYPE_RGB32))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }

    HRESULT Transform(IMediaSample* pSample) override {
        BYTE* p = NULL;
        HRESULT hr = pSample->GetPointer(&p);
        if (FAILED(hr)) return hr;
        const LONG n = pSample->GetActualDataLength();
        for (LONG i = 0; i < n; i++) {
            int v = p[i] * m_percent / 100;
            p[i] = (BYTE)(v > 255 ? 255 : v);
        }
        return S_OK;
    }

private:
    CGain(LPUNKNOWN pUnk, HRESULT* phr)
        : CTransInPlaceFilter(NAME("Example gain"), pUnk, CLSID_SdkExampleGain, phr) {}
    int m_percent = 50;
};

const AMOVIESETUP_MEDIATYPE sudTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
                                          {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32}};
const AMOVIESETUP_PIN sudPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 2, sudTypes},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 2, sudTypes},
};
const AMOVIESETUP_FILTER sudGain = {&CLSID_SdkExampleGain, L"SDK Example Gain", MERIT_DO_NOT_USE, 2,
                                    sudPins};

} // namespace

CFactoryTemplate g_Templates[] = {
    {L"SDK Example Gain", &CLSID_SdkExampleGain, CGain::CreateInstance, NULL, &sudGain},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
