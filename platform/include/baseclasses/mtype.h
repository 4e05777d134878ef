// CMediaType: an AM_MEDIA_TYPE that owns its format block, and the helpers
// for media types handed across interfaces in task memory.
#pragma once
#include "strmif.h"

class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    explicit CMediaType(const GUID* majortype);
    CMediaType(const AM_MEDIA_TYPE& mt, HRESULT* phr = NULL);
    CMediaType(const CMediaType& mt, HRESULT* phr = NULL);
    ~CMediaType();

    CMediaType& operator=(const CMediaType& mt);
    CMediaType& operator=(const AM_MEDIA_TYPE& mt);
    // Equal when major type, subtype, format type and the format block's
    // bytes are equal; the sample-size fields and pUnk do not take part.
    BOOL operator==(const CMediaType& mt) const;
    BOOL operator!=(const CMediaType& mt) const { return !(*this == mt); }

    HRESULT Set(const CMediaType& rt);
    HRESULT Set(const AM_MEDIA_TYPE& rt);
    BOOL IsValid() const { return !IsEqualGUID(majortype, GUID_NULL); }

    const GUID* Type() const { return &majortype; }
    void SetType(const GUID* ptype) { majortype = *ptype; }
    const GUID* Subtype() const { return &subtype; }
    void SetSubtype(const GUID* ptype) { subtype = *ptype; }
    const GUID* FormatType() const { return &formattype; }
    void SetFormatType(const GUID* pformattype) { formattype = *pformattype; }
    BOOL IsFixedSize() const { return bFixedSizeSamples; }
    BOOL IsTemporalCompressed() const { return bTemporalCompression; }
    ULONG GetSampleSize() const { return IsFixedSize() ? lSampleSize : 0; }
    void SetSampleSize(ULONG sz);
    void SetVariableSize() { bFixedSizeSamples = FALSE; }
    void SetTemporalCompression(BOOL bCompressed) { bTemporalCompression = bCompressed; }

    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
    // Copies the block in; FALSE when memory runs out (the type is unchanged).
    BOOL SetFormat(BYTE* pFormat, ULONG length);
    void ResetFormatBuffer();
    BYTE* AllocFormatBuffer(ULONG length);
    BYTE* ReallocFormatBuffer(ULONG length);

    void InitMediaType();
    // The other type matches where this one is specified (GUID_NULL fields
    // of this type match anything).
    BOOL MatchesPartial(const CMediaType* ppartial) const;
    BOOL IsPartiallySpecified() const;
};

// Task-memory helpers for AM_MEDIA_TYPE records crossing interfaces.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt);    // the block and pUnk, not the record
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt); // the record too (null is fine)
AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc); // null on failure
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource);

// An audio media type (FORMAT_WaveFormatEx) for a wave format; with
// bSetFormat the format block is a copy of it in task memory. PCM formats
// carry no extra bytes whatever cbSize says.
struct tWAVEFORMATEX;
STDAPI CreateAudioMediaType(const struct tWAVEFORMATEX* pwfx, AM_MEDIA_TYPE* pmt, BOOL bSetFormat);
