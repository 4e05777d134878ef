// A push source: one second of a 16-bit mono sawtooth at 8 kHz (see
// sdkfilters_ids.h for the exact samples), in buffers of a tenth of a
// second, each stamped with its time; then end of stream. A sawtooth
// rather than a sine so that every sample is known exactly and both ends of
// the 16-bit range occur.
#include <initguid.h>
#include <streams.h>

#include <mmreg.h>

#include <cstdint>

#include "source_filter.h"
#include "sdkfilters_ids.h"

namespace {

constexpr LONG kBytesPerSample = 2;

class CToneStream : public CSourceStream {
public:
    static constexpr LPCTSTR FilterName = NAME("Example tone");
    static const CLSID& FilterClass() { return CLSID_SdkExampleTone; }

    CToneStream(CSource* pFilter, HRESULT* phr)
        : CSourceStream(NAME("Example tone stream"), phr, pFilter, L"Output") {}

    HRESULT GetMediaType(CMediaType* pmt) override {
        auto* wfx = (WAVEFORMATEX*)pmt->AllocFormatBuffer(sizeof(WAVEFORMATEX));
        if (!wfx) return E_OUTOFMEMORY;
        ZeroMemory(wfx, sizeof(WAVEFORMATEX));
        wfx->wFormatTag = WAVE_FORMAT_PCM;
        wfx->nChannels = 1;
        wfx->nSamplesPerSec = ToneRate;
        wfx->wBitsPerSample = 8 * kBytesPerSample;
        wfx->nBlockAlign = kBytesPerSample;
        wfx->nAvgBytesPerSec = ToneRate * kBytesPerSample;
        pmt->SetType(&MEDIATYPE_Audio);
        pmt->SetSubtype(&MEDIASUBTYPE_PCM);
        pmt->SetFormatType(&FORMAT_WaveFormatEx);
        pmt->SetTemporalCompression(FALSE);
        pmt->SetSampleSize(kBytesPerSample);
        return S_OK;
    }

    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override {
        return SetBuffers(pAlloc, pRequest, 4, ToneBufferSamples * kBytesPerSample);
    }

    // Every run starts the tone from its beginning.
    HRESULT OnThreadStartPlay() override {
        m_next = 0;
        return DeliverNewSegment(0, MAX_TIME, 1.0);
    }

    HRESULT FillBuffer(IMediaSample* pSample) override {
        if (m_next >= ToneSamples) return S_FALSE;
        BYTE* data = NULL;
        HRESULT hr = pSample->GetPointer(&data);
        if (FAILED(hr)) return hr;
        LONG count = min((LONG)ToneSamples - m_next, (LONG)ToneBufferSamples);
        count = min(count, pSample->GetSize() / kBytesPerSample);
        auto* out = (int16_t*)data;
        for (LONG i = 0; i < count; i++)
            out[i] = (int16_t)(uint16_t)(((m_next + i) * ToneStep) & 0xFFFF);
        pSample->SetActualDataLength(count * kBytesPerSample);
        REFERENCE_TIME start = m_next * UNITS / ToneRate;
        REFERENCE_TIME stop = (m_next + count) * UNITS / ToneRate;
        pSample->SetTime(&start, &stop);
        pSample->SetSyncPoint(TRUE);
        pSample->SetDiscontinuity(m_next == 0);
        m_next += count;
        return S_OK;
    }

private:
    LONG m_next = 0;
};

using CTone = CSingleStreamSource<CToneStream>;

const AMOVIESETUP_MEDIATYPE sudPcm = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_PIN sudPin = {L"Output",   FALSE, TRUE, FALSE,  FALSE,
                                &CLSID_NULL, NULL,  1,    &sudPcm};
const AMOVIESETUP_FILTER sudTone = {&CLSID_SdkExampleTone, L"SDK Example Tone", MERIT_DO_NOT_USE, 1,
                                    &sudPin};

} // namespace

CFactoryTemplate g_Templates[] = {
    {L"SDK Example Tone", &CLSID_SdkExampleTone, CTone::CreateInstance, NULL, &sudTone},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
