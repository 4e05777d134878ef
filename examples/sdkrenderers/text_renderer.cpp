// The text renderer: each frame, and over it a line with the frame's number
// and its time in the stream, in yellow on a black band at the top.
#include <initguid.h>

#include "window_renderer.h"

#include <strsafe.h>

namespace {

// Supplies only the overlay. The window, the drawing of the frame and the frame count come from
// CWindowRenderer.
class CTextRenderer : public CWindowRenderer {
public:
    // This is the factory entry named in g_Templates. A failed allocation returns null and reports
    // E_OUTOFMEMORY through phr when phr is given.
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* p = new (std::nothrow) CTextRenderer(pUnk, phr);
        if (!p && phr) *phr = E_OUTOFMEMORY;
        return p;
    }

protected:
    void DrawOverlay(HDC hdc, IMediaSample* pMediaSample, const RECT& target) override {
        REFERENCE_TIME start = 0, stop = 0;
        pMediaSample->GetTime(&start, &stop);
        // Sample times are in 100-ns units, so 10000 of them make a millisecond. A start of
        // 754320000 gives ms 75432, which prints as 01:15.432. Minutes keep counting past 59 and
        // do not roll into hours.
        const LONGLONG ms = start / 10000;
        TCHAR line[64];
        // m_nFrame counts the frames already drawn and grows only after this call returns, so the
        // first frame reads Frame 1.
        StringCchPrintf(line, 64, TEXT("Frame %ld  %02lld:%02lld.%03lld"), m_nFrame + 1, ms / 60000,
                        ms / 1000 % 60, ms % 1000);
        SetBkMode(hdc, OPAQUE);
        SetBkColor(hdc, RGB(0, 0, 0));
        SetTextColor(hdc, RGB(255, 255, 0));
        RECT band = target;
        // The band is the top 20 pixels of the target. OPAQUE fills the cell behind each glyph
        // with black, not the whole band.
        band.bottom = band.top + 20;
        DrawText(hdc, line, -1, &band, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }

private:
    CTextRenderer(LPUNKNOWN pUnk, HRESULT* phr)
        : CWindowRenderer(CLSID_SdkExampleTextRenderer, NAME("Example text renderer"), pUnk, phr) {}
};

const AMOVIESETUP_MEDIATYPE sudVideo = {&MEDIATYPE_Video, &MEDIASUBTYPE_NULL};
// There is one input pin, which takes any video subtype. MERIT_DO_NOT_USE keeps automatic graph
// building from choosing this renderer by itself.
const AMOVIESETUP_PIN sudPin = {L"Input",    TRUE, FALSE, FALSE,    FALSE,
                                &CLSID_NULL, NULL, 1,     &sudVideo};
const AMOVIESETUP_FILTER sudText = {&CLSID_SdkExampleTextRenderer, L"SDK Example Text Renderer",
                                    MERIT_DO_NOT_USE, 1, &sudPin};

} // namespace

CFactoryTemplate g_Templates[] = {
    {L"SDK Example Text Renderer", &CLSID_SdkExampleTextRenderer, CTextRenderer::CreateInstance,
     NULL, &sudText},
};
// The class factory reads this count to know how many entries g_Templates holds.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// Both entries register or unregister every filter in g_Templates; the argument picks which.
STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
