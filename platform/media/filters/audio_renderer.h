// "Audio Renderer": plays 8- or 16-bit PCM through the ALSA device named by
// KELVANE_AUDIO_DEVICE ("default" when unset). It accepts a connection only
// when that device opens with the stream's format, so on a machine without a
// sound device intelligent connection passes on to "Null Audio Renderer" and
// rendering a file with sound never fails.
#pragma once
#include "renderer_base.h"

typedef struct _snd_pcm snd_pcm_t;

namespace kv::filters {

class CAudioRenderer final : public CRendererFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CAudioRenderer() override;

    HRESULT checkType(const CMediaType& type) override;
    void connected(const CMediaType& type) override;
    void disconnected() override;
    void render(IMediaSample* sample) override;

private:
    CAudioRenderer(LPUNKNOWN outer, HRESULT* phr);

    snd_pcm_t* pcm_ = nullptr; // open while the input is connected
    unsigned frameBytes_ = 0;
};

} // namespace kv::filters
