// The scope renderer: each frame, and over it a waveform of the frame's
// luma per column (the mean of the column, 0 at the bottom, 255 at the
// top), drawn in green with a pen and Polyline.
#include <initguid.h>

#include "window_renderer.h"

#include <vector>

namespace {

// Draws a luma trace through DrawOverlay, using the frame format that Format() returns.
class CScopeRenderer : public CWindowRenderer {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* p = new (std::nothrow) CScopeRenderer(pUnk, phr);
        if (!p && phr) *phr = E_OUTOFMEMORY;
        return p;
    }

protected:
    // Each target pixel column i samples source column x = i*width/targetWidth. For example, with
    // a 640-wide frame in a 320-wide target, i = 10 reads x = 20. The luma weights 29, 150 and 77
    // add up to 256, so shifting right by 8 gives 0 to 255.
    void DrawOverlay(HDC hdc, IMediaSample* pMediaSample, const RECT& target) override {
        BYTE* bits = NULL;
        if (FAILED(pMediaSample->GetPointer(&bits))) return;
        const BITMAPINFOHEADER& bih = Format()->bmiHeader;
        // Top-down frames have a negative biHeight. Row order does not change a column's mean, so
        // only the magnitude is used.
        const LONG width = bih.biWidth, height = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
        const LONG stride = (LONG)DIBWIDTHBYTES(bih), bpp = bih.biBitCount / 8;
        std::vector<POINT> points((size_t)WIDTH(&target));
        for (size_t i = 0; i < points.size(); i++) {
            const LONG x = (LONG)i * width / WIDTH(&target);
            LONG sum = 0;
            for (LONG y = 0; y < height; y++) {
                const BYTE* p = bits + y * stride + x * bpp; // B, G, R
                // A white pixel gives (29+150+77)*255 >> 8 = 255.
                sum += (29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8;
            }
            const LONG luma = sum / height;
            points[i].x = target.left + (LONG)i;
            // Luma 0 lands on the rect's last row (bottom is exclusive) and 255 lands on top. With
            // a target height of 240, luma 128 is drawn 128*239/255 = 119 pixels above the last
            // row.
            points[i].y = target.bottom - 1 - luma * (HEIGHT(&target) - 1) / 255;
        }
        // The old object is selected back before DeleteObject, because a pen must not be deleted
        // while it is selected into a DC.
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
        HGDIOBJ old = SelectObject(hdc, pen);
        Polyline(hdc, points.data(), (int)points.size());
        SelectObject(hdc, old);
        DeleteObject(pen);
    }

private:
    CScopeRenderer(LPUNKNOWN pUnk, HRESULT* phr)
        : CWindowRenderer(CLSID_SdkExampleScopeRenderer, NAME("Example scope renderer"), pUnk,
                          phr) {}
};

// MEDIASUBTYPE_NULL registers the pin for video of any subtype.
const AMOVIESETUP_MEDIATYPE sudVideo = {&MEDIATYPE_Video, &MEDIASUBTYPE_NULL};
const AMOVIESETUP_PIN sudPin = {L"Input",    TRUE, FALSE, FALSE,    FALSE,
                                &CLSID_NULL, NULL, 1,     &sudVideo};
const AMOVIESETUP_FILTER sudScope = {&CLSID_SdkExampleScopeRenderer, L"SDK Example Scope Renderer",
                                     MERIT_DO_NOT_USE, 1, &sudPin};

} // namespace

CFactoryTemplate g_Templates[] = {
    {L"SDK Example Scope Renderer", &CLSID_SdkExampleScopeRenderer, CScopeRenderer::CreateInstance,
     NULL, &sudScope},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// Registers (TRUE) or unregisters (FALSE) every entry in g_Templates.
STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
