// A video transform with a setting that a property page changes and the
// filter saves: adds an offset (ISdkExampleBrightness, -255 to 255) to every
// colour byte of RGB24 or RGB32 frames, clamped to 0..255, writing into a
// new output sample. The offset is saved with the filter (IPersistStream,
// so it travels in a saved graph); a stream with an offset out of range is
// refused and the filter keeps the one it has.
#include <initguid.h>
#include <streams.h>

#include <atomic>
#include <cstring>

#include "brightness_page.h"
#include "source_filter.h"
#include "sdkfilters_ids.h"

namespace {

// Besides video RGB24 or RGB32, the format block must be a VIDEOINFOHEADER at least as long as
// that header, so later code can read it as one.
bool isRgb(const CMediaType* mt) {
    return IsEqualGUID(*mt->Type(), MEDIATYPE_Video) &&
           (IsEqualGUID(*mt->Subtype(), MEDIASUBTYPE_RGB24) ||
            IsEqualGUID(*mt->Subtype(), MEDIASUBTYPE_RGB32)) &&
           IsEqualGUID(*mt->FormatType(), FORMAT_VideoInfo) &&
           mt->FormatLength() >= sizeof(VIDEOINFOHEADER);
}

// The offset is the one state shared by the property page (via ISdkExampleBrightness), persistence
// and the streaming thread's Transform.
class CBrightness : public CTransformFilter,
                    public ISdkExampleBrightness,
                    public ISpecifyPropertyPages,
                    public CPersistStream {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        CUnknown* p = new (std::nothrow) CBrightness(pUnk, phr);
        if (!p && phr) *phr = E_OUTOFMEMORY;
        return p;
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // Only the three extra interfaces are answered here; everything else, the filter's own
        // interfaces included, comes from CTransformFilter.
        if (riid == IID_ISdkExampleBrightness)
            return GetInterface((ISdkExampleBrightness*)this, ppv);
        if (riid == IID_ISpecifyPropertyPages)
            return GetInterface((ISpecifyPropertyPages*)this, ppv);
        if (riid == IID_IPersistStream) return GetInterface((IPersistStream*)this, ppv);
        return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    // ISdkExampleBrightness
    STDMETHODIMP SetOffset(LONG offset) override {
        // An out-of-range value leaves the current offset as it is; SetDirty marks the saved state
        // as changed so a container knows to save it again.
        if (offset < BrightnessMin || offset > BrightnessMax) return E_INVALIDARG;
        m_offset = offset;
        SetDirty(TRUE);
        return S_OK;
    }
    STDMETHODIMP GetOffset(LONG* offset) override {
        CheckPointer(offset, E_POINTER);
        *offset = m_offset;
        return S_OK;
    }

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pPages) override {
        CheckPointer(pPages, E_POINTER);
        // Exactly one page CLSID in a CoTaskMemAlloc array, which the caller frees with
        // CoTaskMemFree.
        pPages->pElems = (GUID*)CoTaskMemAlloc(sizeof(GUID));
        if (!pPages->pElems) return E_OUTOFMEMORY;
        pPages->cElems = 1;
        pPages->pElems[0] = CLSID_SdkExampleBrightnessPage;
        return S_OK;
    }

    // IPersist, for the filter and its saved state alike.
    STDMETHODIMP GetClassID(CLSID* pClsid) override { return CBaseFilter::GetClassID(pClsid); }

    // CPersistStream
    int SizeMax() override { return WRITEINT_SIZE; }
    // One integer is written, matching the WRITEINT_SIZE that SizeMax reports.
    HRESULT WriteToStream(IStream* pStream) override { return WriteInt(pStream, m_offset); }
    HRESULT ReadFromStream(IStream* pStream) override {
        HRESULT hr = S_OK;
        const int offset = ReadInt(pStream, hr);
        if (FAILED(hr)) return hr;
        // A stream holding, say, 300 fails with VFW_E_INVALID_FILE_FORMAT before m_offset is
        // touched, so the filter keeps its current offset.
        if (offset < BrightnessMin || offset > BrightnessMax) return VFW_E_INVALID_FILE_FORMAT;
        m_offset = offset;
        return S_OK;
    }

    // CTransformFilter
    HRESULT CheckInputType(const CMediaType* mtIn) override {
        return isRgb(mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Output must be exactly the input type, since Transform writes each byte to the same position
    // in a buffer of the same layout.
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override {
        return *mtIn == *mtOut ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // A single output type is offered, the input's current type, and only once the input pin is
    // connected.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override {
        if (!m_pInput->IsConnected()) return E_UNEXPECTED;
        if (iPosition < 0) return E_INVALIDARG;
        if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
        *pMediaType = m_pInput->CurrentMediaType();
        return S_OK;
    }
    // One output buffer, sized by the input type's sample size.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override {
        return SetBuffers(pAlloc, pRequest, 1, (LONG)m_pInput->CurrentMediaType().GetSampleSize());
    }
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override {
        BYTE *src = NULL, *dst = NULL;
        HRESULT hr = pIn->GetPointer(&src);
        if (SUCCEEDED(hr)) hr = pOut->GetPointer(&dst);
        if (FAILED(hr)) return hr;
        const LONG n = pIn->GetActualDataLength();
        // The output buffer must hold the whole input, or the loop would write past it.
        if (n > pOut->GetSize()) return E_UNEXPECTED;
        // RGB32's fourth byte is not a colour: it goes through as it is.
        const bool rgb32 = IsEqualGUID(*m_pInput->CurrentMediaType().Subtype(), MEDIASUBTYPE_RGB32);
        // The atomic is read once, so a SetOffset during the frame cannot mix two offsets within
        // one picture.
        const int offset = m_offset;
        for (LONG i = 0; i < n; i++) {
            // With offset 40, byte 230 gives 270, clamped to 255; with offset -50, byte 30 gives
            // -20, clamped to 0. In RGB32 bytes 3, 7, 11, ... are copied unchanged.
            const int v = rgb32 && i % 4 == 3 ? src[i] : src[i] + offset;
            dst[i] = (BYTE)(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        return pOut->SetActualDataLength(n);
    }

private:
    CBrightness(LPUNKNOWN pUnk, HRESULT* phr)
        : CTransformFilter(NAME("Example brightness"), pUnk, CLSID_SdkExampleBrightness),
          CPersistStream(pUnk, phr) {}

    // Atomic because SetOffset and ReadFromStream may write it while Transform reads it on the
    // streaming thread.
    std::atomic<LONG> m_offset{0};
};

const AMOVIESETUP_MEDIATYPE sudTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
                                          {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32}};
const AMOVIESETUP_PIN sudPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 2, sudTypes},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 2, sudTypes},
};
// MERIT_DO_NOT_USE keeps automatic graph building from inserting the filter; it is added by CLSID.
const AMOVIESETUP_FILTER sudBrightness = {&CLSID_SdkExampleBrightness, L"SDK Example Brightness",
                                          MERIT_DO_NOT_USE, 2, sudPins};

} // namespace

// The page has its own entry so the CLSID returned by GetPages can be created from this DLL.
CFactoryTemplate g_Templates[] = {
    {L"SDK Example Brightness", &CLSID_SdkExampleBrightness, CBrightness::CreateInstance, NULL,
     &sudBrightness},
    {L"SDK Example Brightness Page", &CLSID_SdkExampleBrightnessPage,
     CBrightnessPage::CreateInstance, NULL, NULL},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// Registration walks g_Templates, registering both the filter and its page.
STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
