// Renderers that only consume: "Null Renderer" takes anything as fast as it
// comes (tests, benchmarks; never chosen by intelligent connection), and
// "Null Audio Renderer" takes any audio so that rendering a file with sound
// never fails on a machine without a sound device.
#pragma once
#include "renderer_base.h"

namespace kv::filters {

class CNullRenderer final : public CRendererFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    HRESULT checkType(const CMediaType& type) override;
    void render(IMediaSample*) override {}

private:
    CNullRenderer(LPUNKNOWN outer, HRESULT* phr);
};

class CNullAudioRenderer final : public CRendererFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    HRESULT checkType(const CMediaType& type) override;
    void render(IMediaSample*) override {}

private:
    CNullAudioRenderer(LPUNKNOWN outer, HRESULT* phr);
};

} // namespace kv::filters
