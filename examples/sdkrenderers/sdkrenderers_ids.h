// Class identifiers of the example renderers, and the interface that hands
// out their window (for programs and tests that look at its pixels).
#pragma once
#include "objbase.h"

// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7101}
DEFINE_GUID(CLSID_SdkExampleTextRenderer, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b,
            0x2e, 0x71, 0x01);
// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7102}
DEFINE_GUID(CLSID_SdkExampleScopeRenderer, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b,
            0x2e, 0x71, 0x02);
// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7103}
DEFINE_GUID(IID_ISdkRendererWindow, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b, 0x2e,
            0x71, 0x03);

struct ISdkRendererWindow : public IUnknown {
    STDMETHOD(GetWindowHandle)(HWND* phwnd) PURE;
};
