// IQualProp: a video renderer's quality figures since streaming started.
// Rates are in hundredths of a frame per second, times in milliseconds.
// In a header of its own, so that the many sources that include the video
// format blocks (amvideo.h) do not depend on it. The identifier is defined
// here as a mergeable symbol, so no source has to instantiate it.
#pragma once
#include "unknwn.h"
#include "win32/guid.h"

KV_DEFINE_GUID(IID_IQualProp, 0x1BD0ECB0, 0xF8E2, 0x11CE, 0xAA, 0xC6, 0x00, 0x20, 0xAF, 0x0B, 0x99,
               0xA3);

struct IQualProp : public IUnknown {
    STDMETHOD(get_FramesDroppedInRenderer)(int* frames) PURE;
    STDMETHOD(get_FramesDrawn)(int* frames) PURE;
    STDMETHOD(get_AvgFrameRate)(int* rate) PURE;
    STDMETHOD(get_Jitter)(int* jitter) PURE;
    STDMETHOD(get_AvgSyncOffset)(int* offset) PURE;
    STDMETHOD(get_DevSyncOffset)(int* deviation) PURE;
};
