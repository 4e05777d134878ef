// An in-place audio gain filter written the way filter sources for the
// original platform are: UNICODE object names, MSVC-isms, the base classes.
#include <streams.h>
#include <initguid.h>
#include <mmreg.h>
#include <strsafe.h>
#include <tchar.h>

#pragma comment(lib, "strmbase.lib")
#pragma comment(lib, "winmm.lib")

// {6A4C1E0B-93E5-4F3A-9E0D-3C1B7F2A5D10}
DEFINE_GUID(CLSID_MsvcStyleGain, 0x6a4c1e0b, 0x93e5, 0x4f3a, 0x9e, 0x0d, 0x3c, 0x1b, 0x7f, 0x2a,
            0x5d, 0x10);

class __declspec(novtable) CGain : public CTransInPlaceFilter {
public:
    // Factory entry that g_Templates names; E_OUTOFMEMORY is written to phr only when new yields
    // null and phr was given.
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN punk, HRESULT* phr) {
        CGain* filter = new CGain(punk, phr);
        if (!filter && phr) *phr = E_OUTOFMEMORY;
        return filter;
    }

    HRESULT CheckInputType(const CMediaType* mt) override {
        // Anything but audio described by a WAVEFORMATEX block is turned away before the format
        // bytes are read as one.
        if (*mt->Type() != MEDIATYPE_Audio || *mt->FormatType() != FORMAT_WaveFormatEx)
            return VFW_E_TYPE_NOT_ACCEPTED;
        const WAVEFORMATEX* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt->Format());
        // Only 16-bit PCM passes, which is what Transform's short-by-short loop assumes.
        return wfx->wFormatTag == WAVE_FORMAT_PCM && wfx->wBitsPerSample == 16
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT Transform(IMediaSample* sample) override {
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        short* samples = reinterpret_cast<short*>(data);
        // The length is in bytes and each sample takes two, so an odd trailing byte is left as it
        // is.
        long count = sample->GetActualDataLength() / 2;
        for (long i = 0; i < count; ++i) {
            // Widening to 64 bits keeps the product from overflowing before the clamp: with m_gain
            // 150, 30000 becomes 45000 and is clamped to 32767, and -30000 becomes -45000 and is
            // clamped to -32768.
            __int64 scaled = static_cast<__int64>(samples[i]) * m_gain / 100;
            samples[i] = static_cast<short>(max(-32768LL, min(32767LL, scaled)));
        }
        return NOERROR;
    }

private:
    CGain(LPUNKNOWN punk, HRESULT* phr)
        : CTransInPlaceFilter(NAME("Gain"), punk, CLSID_MsvcStyleGain, phr), m_gain(150) {
        TCHAR name[32];
        // The %% prints a literal percent sign, giving "Gain 150%".
        StringCchPrintf(name, _countof(name), _T("Gain %d%%"), m_gain);
        DbgLog((LOG_TRACE, 1, TEXT("%s created"), name));
    }
    int m_gain;
};

CFactoryTemplate g_Templates[] = {
    {L"Gain", &CLSID_MsvcStyleGain, CGain::CreateInstance, nullptr, nullptr}};
// The count is derived from the array, so adding a template needs no other change.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
