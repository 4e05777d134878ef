// Media types that own their format blocks.
#include "streams.h"
#include "mmreg.h"

#include <cstring>

CMediaType::CMediaType() {
    InitMediaType();
}

CMediaType::CMediaType(const GUID* type) {
    InitMediaType();
    majortype = *type;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr) {
    // InitMediaType comes first, so the FreeMediaType inside Set sees an empty type rather than
    // uninitialised fields.
    InitMediaType();
    HRESULT hr = Set(rt);
    // phr is left untouched on success, so callers must set it beforehand.
    if (FAILED(hr) && phr) *phr = hr;
}

CMediaType::CMediaType(const CMediaType& rt, HRESULT* phr) : AM_MEDIA_TYPE() {
    InitMediaType();
    HRESULT hr = Set(rt);
    if (FAILED(hr) && phr) *phr = hr;
}

CMediaType::~CMediaType() {
    FreeMediaType(*this);
}

CMediaType& CMediaType::operator=(const CMediaType& rt) {
    // A failed copy is not reported; the object is then left as an empty type.
    Set(rt);
    return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& rt) {
    Set(rt);
    return *this;
}

BOOL CMediaType::operator==(const CMediaType& rt) const {
    // Sample size fields and pUnk are not compared; format bytes are compared only when there are
    // any.
    return IsEqualGUID(majortype, rt.majortype) && IsEqualGUID(subtype, rt.subtype) &&
           IsEqualGUID(formattype, rt.formattype) && cbFormat == rt.cbFormat &&
           (cbFormat == 0 || std::memcmp(pbFormat, rt.pbFormat, cbFormat) == 0);
}

HRESULT CMediaType::Set(const CMediaType& rt) {
    return Set(static_cast<const AM_MEDIA_TYPE&>(rt));
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& rt) {
    // Without this, FreeMediaType would release the source's format block before it was copied.
    if (&rt == this) return S_OK;
    FreeMediaType(*this);
    HRESULT hr = CopyMediaType(this, &rt);
    // On failure the type is reset to an empty one rather than left half copied.
    if (FAILED(hr)) InitMediaType();
    return hr;
}

void CMediaType::SetSampleSize(ULONG sz) {
    if (sz == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = sz;
    }
}

BOOL CMediaType::SetFormat(BYTE* pformat, ULONG cb) {
    // A zero cb still succeeds, with an empty format recorded.
    if (AllocFormatBuffer(cb) == NULL) return FALSE;
    if (cb) std::memcpy(pbFormat, pformat, cb);
    return TRUE;
}

void CMediaType::ResetFormatBuffer() {
    if (pbFormat) CoTaskMemFree(pbFormat);
    cbFormat = 0;
    pbFormat = NULL;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    // A buffer of the requested size is reused as it is; otherwise the old contents are not
    // carried over.
    if (cbFormat == length && pbFormat) return pbFormat;
    // The new block is obtained before the old is freed, so on failure the type keeps its old
    // buffer; a zero length still allocates one byte so pbFormat is non-null.
    BYTE* p = (BYTE*)CoTaskMemAlloc(length ? length : 1);
    if (!p) return NULL;
    if (pbFormat) CoTaskMemFree(pbFormat);
    cbFormat = length;
    pbFormat = p;
    return pbFormat;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
    if (cbFormat == length && pbFormat) return pbFormat;
    BYTE* p = (BYTE*)CoTaskMemAlloc(length ? length : 1);
    if (!p) return NULL;
    if (pbFormat) {
        // Keeps the shorter of the two lengths: growing 100 bytes to 200 copies 100 and leaves the
        // rest uninitialised.
        std::memcpy(p, pbFormat, cbFormat < length ? cbFormat : length);
        CoTaskMemFree(pbFormat);
    }
    cbFormat = length;
    pbFormat = p;
    return pbFormat;
}

void CMediaType::InitMediaType() {
    // Zeroes only the AM_MEDIA_TYPE part, then sets the default of fixed one-byte samples.
    std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
    lSampleSize = 1;
    bFixedSizeSamples = TRUE;
}

BOOL CMediaType::IsPartiallySpecified() const {
    // A null major or format type makes the type partial; a null subtype alone does not.
    return IsEqualGUID(majortype, GUID_NULL) || IsEqualGUID(formattype, GUID_NULL);
}

BOOL CMediaType::MatchesPartial(const CMediaType* ppartial) const {
    // In the partial type GUID_NULL matches anything; a set formattype also requires the format
    // block to match byte for byte.
    if (!IsEqualGUID(ppartial->majortype, GUID_NULL) &&
        !IsEqualGUID(majortype, ppartial->majortype))
        return FALSE;
    if (!IsEqualGUID(ppartial->subtype, GUID_NULL) && !IsEqualGUID(subtype, ppartial->subtype))
        return FALSE;
    if (!IsEqualGUID(ppartial->formattype, GUID_NULL)) {
        if (!IsEqualGUID(formattype, ppartial->formattype)) return FALSE;
        if (cbFormat != ppartial->cbFormat) return FALSE;
        if (cbFormat && std::memcmp(pbFormat, ppartial->pbFormat, cbFormat) != 0) return FALSE;
    }
    return TRUE;
}

void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt) {
    // Both fields are tested, so a zeroed type is left alone and a pointer with a zero count is
    // still freed.
    if (mt.cbFormat != 0 || mt.pbFormat) {
        CoTaskMemFree(mt.pbFormat);
        mt.cbFormat = 0;
        mt.pbFormat = NULL;
    }
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = NULL;
    }
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc) {
    // Allocated with CoTaskMemAlloc so DeleteMediaType can free it along with its format.
    auto* pMediaType = (AM_MEDIA_TYPE*)CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE));
    if (!pMediaType) return NULL;
    if (FAILED(CopyMediaType(pMediaType, pSrc))) {
        CoTaskMemFree(pMediaType);
        return NULL;
    }
    return pMediaType;
}

HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource) {
    *pmtTarget = *pmtSource;
    if (pmtSource->cbFormat != 0 && pmtSource->pbFormat) {
        pmtTarget->pbFormat = (BYTE*)CoTaskMemAlloc(pmtSource->cbFormat);
        if (!pmtTarget->pbFormat) {
            pmtTarget->cbFormat = 0;
            // pUnk is cleared because no reference was taken for the target.
            pmtTarget->pUnk = NULL;
            return E_OUTOFMEMORY;
        }
        std::memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtSource->cbFormat);
    } else {
        pmtTarget->pbFormat = NULL;
        pmtTarget->cbFormat = 0;
    }
    if (pmtTarget->pUnk) pmtTarget->pUnk->AddRef();
    return S_OK;
}

STDAPI CreateAudioMediaType(const WAVEFORMATEX* pwfx, AM_MEDIA_TYPE* pmt, BOOL bSetFormat) {
    CheckPointer(pwfx, E_POINTER);
    CheckPointer(pmt, E_POINTER);
    pmt->majortype = MEDIATYPE_Audio;
    // The subtype comes from SubFormat only when cbSize is at least 22; otherwise the format tag
    // fills the first field of a fixed GUID.
    if (pwfx->wFormatTag == WAVE_FORMAT_EXTENSIBLE && pwfx->cbSize >= 22)
        pmt->subtype = ((const WAVEFORMATEXTENSIBLE*)pwfx)->SubFormat;
    else
        pmt->subtype = GUID{
            pwfx->wFormatTag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    pmt->formattype = FORMAT_WaveFormatEx;
    pmt->bFixedSizeSamples = TRUE;
    pmt->bTemporalCompression = FALSE;
    pmt->lSampleSize = pwfx->nBlockAlign;
    pmt->pUnk = NULL;
    pmt->cbFormat = 0;
    pmt->pbFormat = NULL;
    if (!bSetFormat) return S_OK;
    // PCM needs nothing past the structure, and writers leave cbSize unset.
    bool pcm = pwfx->wFormatTag == WAVE_FORMAT_PCM;
    ULONG cbFormat = sizeof(WAVEFORMATEX) + (pcm ? 0 : pwfx->cbSize);
    BYTE* pbFormat = (BYTE*)CoTaskMemAlloc(cbFormat);
    if (!pbFormat) return E_OUTOFMEMORY;
    // For PCM only the PCMWAVEFORMAT part is read from the source, and cbSize is then written as
    // zero.
    std::memcpy(pbFormat, pwfx, pcm ? sizeof(PCMWAVEFORMAT) : cbFormat);
    if (pcm) ((WAVEFORMATEX*)pbFormat)->cbSize = 0;
    pmt->pbFormat = pbFormat;
    pmt->cbFormat = cbFormat;
    return S_OK;
}
