#include "null_renderers.h"

#include "filter_ids.h"

namespace kv::filters {

CUnknown* WINAPI CNullRenderer::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    return new CNullRenderer(outer, phr);
}

CNullRenderer::CNullRenderer(LPUNKNOWN outer, HRESULT* phr)
    : CRendererFilter(NAME("Null renderer"), outer, CLSID_NullRenderer, false, phr) {}

HRESULT CNullRenderer::checkType(const CMediaType&) {
    return S_OK;
}

CUnknown* WINAPI CNullAudioRenderer::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    return new CNullAudioRenderer(outer, phr);
}

// Paced like a sound device would be, so that a file's audio and video
// streams finish together.
CNullAudioRenderer::CNullAudioRenderer(LPUNKNOWN outer, HRESULT* phr)
    : CRendererFilter(NAME("Null audio renderer"), outer, CLSID_KvNullAudioRenderer, true, phr) {}

HRESULT CNullAudioRenderer::checkType(const CMediaType& type) {
    return IsEqualGUID(*type.Type(), MEDIATYPE_Audio) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

} // namespace kv::filters
