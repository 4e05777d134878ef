#include "audio_renderer.h"

#include "filter_ids.h"
#include "media_types.h"

#include <alsa/asoundlib.h>
#include <mmreg.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace kv::filters {
namespace {

// A quarter of a second of device buffer: enough to ride out scheduling
// hiccups, short enough that Stop silences the device promptly.
constexpr unsigned kLatencyUs = 250000;

const char* deviceName() {
    const char* name = std::getenv("KELVANE_AUDIO_DEVICE");
    return name && *name ? name : "default";
}

const WAVEFORMATEX* pcmFormat(const CMediaType& type) {
    if (!isPcmAudio(type)) return nullptr;
    auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type.Format());
    const bool supported = wave->wFormatTag == WAVE_FORMAT_PCM && wave->nChannels >= 1 &&
                           wave->nChannels <= 8 && wave->nSamplesPerSec > 0 &&
                           (wave->wBitsPerSample == 8 || wave->wBitsPerSample == 16);
    return supported ? wave : nullptr;
}

// ALSA reports a missing device on standard error; here that is the normal
// case on a machine without sound, so its texts go to the debugger output
// channel instead.
void alsaError(const char*, int, const char*, int, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    OutputDebugStringA((std::string(kDebugPrefix) + "ALSA: " + text + "\n").c_str());
}

// The device opened and set up for the format, or null.
snd_pcm_t* openDevice(const WAVEFORMATEX& wave) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(alsaError); });
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, deviceName(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
    const snd_pcm_format_t format =
        wave.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, wave.nChannels,
                           wave.nSamplesPerSec, 1, kLatencyUs) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

} // namespace

CUnknown* WINAPI CAudioRenderer::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    return new CAudioRenderer(outer, phr);
}

// Paced by the graph clock like the video, so both streams stay together;
// the device's buffer absorbs the rest.
CAudioRenderer::CAudioRenderer(LPUNKNOWN outer, HRESULT* phr)
    : CRendererFilter(NAME("Audio renderer"), outer, CLSID_KvAudioRenderer, true, phr) {}

CAudioRenderer::~CAudioRenderer() {
    disconnected();
}

HRESULT CAudioRenderer::checkType(const CMediaType& type) {
    const WAVEFORMATEX* wave = pcmFormat(type);
    if (!wave) return VFW_E_TYPE_NOT_ACCEPTED;
    snd_pcm_t* probe = openDevice(*wave);
    if (!probe) return VFW_E_NO_AUDIO_HARDWARE;
    snd_pcm_close(probe);
    return S_OK;
}

void CAudioRenderer::connected(const CMediaType& type) {
    disconnected();
    if (const WAVEFORMATEX* wave = pcmFormat(type)) {
        pcm_ = openDevice(*wave);
        frameBytes_ =
            wave->nBlockAlign ? wave->nBlockAlign : wave->nChannels * (wave->wBitsPerSample / 8);
    }
}

void CAudioRenderer::disconnected() {
    if (pcm_) snd_pcm_close(pcm_);
    pcm_ = nullptr;
}

void CAudioRenderer::render(IMediaSample* sample) {
    BYTE* data = nullptr;
    if (!pcm_ || !frameBytes_ || FAILED(sample->GetPointer(&data))) return;
    snd_pcm_uframes_t frames =
        static_cast<snd_pcm_uframes_t>(sample->GetActualDataLength()) / frameBytes_;
    while (frames > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, frames);
        if (written < 0) written = snd_pcm_recover(pcm_, static_cast<int>(written), 1);
        if (written < 0) return; // the device is gone: drop the sample
        data += static_cast<size_t>(written) * frameBytes_;
        frames -= static_cast<snd_pcm_uframes_t>(written);
    }
}

} // namespace kv::filters
