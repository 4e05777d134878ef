// CMediaSample: one buffer and its properties.
#include "streams.h"
#include <cstring>

// The whole buffer starts out as valid data (actual length equals size), with no times, flags or
// type, and zero references.
CMediaSample::CMediaSample(LPCTSTR, CBaseAllocator* pAllocator, HRESULT*, LPBYTE pBuffer,
                           LONG length)
    : m_dwFlags(0), m_dwTypeSpecificFlags(0), m_pBuffer(pBuffer), m_lActual(length),
      m_cbBuffer(length), m_pAllocator(pAllocator), m_pNext(NULL), m_Start(0), m_End(0),
      m_MediaStart(0), m_MediaEnd(0), m_pMediaType(NULL), m_dwStreamId(AM_STREAM_MEDIA), m_cRef(0) {
}

CMediaSample::~CMediaSample() {
    if (m_pMediaType) DeleteMediaType(m_pMediaType);
}

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    // All three interfaces resolve to the same IMediaSample2 pointer.
    if (riid == IID_IMediaSample || riid == IID_IMediaSample2 || riid == IID_IUnknown)
        return GetInterface((IMediaSample2*)this, ppv);
    *ppv = NULL;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef() {
    return (ULONG)++m_cRef;
}

// The last release hands the sample back to its allocator rather than
// deleting it.
STDMETHODIMP_(ULONG) CMediaSample::Release() {
    LONG cRef = --m_cRef;
    if (cRef == 0) {
        // Type, flags and stream id are cleared before the allocator gets the sample back, so its
        // next user starts clean.
        ResetProperties();
        m_pAllocator->ReleaseBuffer(this);
    }
    return (ULONG)cRef;
}

void CMediaSample::ResetProperties() {
    if (m_pMediaType) {
        DeleteMediaType(m_pMediaType);
        m_pMediaType = NULL;
    }
    m_dwFlags = 0;
    m_dwTypeSpecificFlags = 0;
    m_dwStreamId = AM_STREAM_MEDIA;
}

HRESULT CMediaSample::SetPointer(BYTE* ptr, LONG cBytes) {
    // A negative size is refused; otherwise the new buffer also counts as completely filled.
    if (cBytes < 0) return VFW_E_BUFFER_OVERFLOW;
    m_pBuffer = ptr;
    m_cbBuffer = cBytes;
    m_lActual = cBytes;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** ppBuffer) {
    CheckPointer(ppBuffer, E_POINTER);
    *ppBuffer = m_pBuffer;
    return NOERROR;
}

STDMETHODIMP_(LONG) CMediaSample::GetSize() {
    return m_cbBuffer;
}

// S_OK with both times, VFW_S_NO_STOP_TIME with a start only.
STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    if (!(m_dwFlags & Sample_StopValid)) {
        if (!(m_dwFlags & Sample_TimeValid)) return VFW_E_SAMPLE_TIME_NOT_SET;
        CheckPointer(pTimeStart, E_POINTER);
        *pTimeStart = m_Start;
        // With no stop time the end is reported as start + 1, and a null end pointer is allowed in
        // this case only.
        if (pTimeEnd) *pTimeEnd = m_Start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    CheckPointer(pTimeStart, E_POINTER);
    CheckPointer(pTimeEnd, E_POINTER);
    *pTimeStart = m_Start;
    *pTimeEnd = m_End;
    return NOERROR;
}

STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    if (pTimeStart == NULL) {
        // A null start clears both the start and stop validity; a start with no end keeps only the
        // start.
        m_dwFlags &= ~(Sample_TimeValid | Sample_StopValid);
    } else if (pTimeEnd == NULL) {
        m_Start = *pTimeStart;
        m_dwFlags |= Sample_TimeValid;
        m_dwFlags &= ~Sample_StopValid;
    } else {
        m_Start = *pTimeStart;
        m_End = *pTimeEnd;
        m_dwFlags |= Sample_TimeValid | Sample_StopValid;
    }
    return NOERROR;
}

STDMETHODIMP CMediaSample::IsSyncPoint() {
    return (m_dwFlags & Sample_SyncPoint) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetSyncPoint(BOOL bIsSyncPoint) {
    if (bIsSyncPoint)
        m_dwFlags |= Sample_SyncPoint;
    else
        m_dwFlags &= ~Sample_SyncPoint;
    return NOERROR;
}

STDMETHODIMP CMediaSample::IsPreroll() {
    return (m_dwFlags & Sample_Preroll) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetPreroll(BOOL bIsPreroll) {
    if (bIsPreroll)
        m_dwFlags |= Sample_Preroll;
    else
        m_dwFlags &= ~Sample_Preroll;
    return NOERROR;
}

STDMETHODIMP_(LONG) CMediaSample::GetActualDataLength() {
    return m_lActual;
}

STDMETHODIMP CMediaSample::SetActualDataLength(LONG lActual) {
    // The length must stay within 0 and the buffer size; a value outside this range is refused and
    // leaves the length unchanged.
    if (lActual < 0 || lActual > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
    m_lActual = lActual;
    return NOERROR;
}

STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
    CheckPointer(ppMediaType, E_POINTER);
    if (!(m_dwFlags & Sample_TypeChanged)) {
        *ppMediaType = NULL;
        return S_FALSE;
    }
    *ppMediaType = CreateMediaType(m_pMediaType);
    return *ppMediaType ? NOERROR : E_OUTOFMEMORY;
}

// The copy is made before the old type goes: a caller may pass the pointer
// GetProperties handed out.
STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType) {
    AM_MEDIA_TYPE* copy = NULL;
    if (pMediaType) {
        copy = CreateMediaType(pMediaType);
        if (!copy) return E_OUTOFMEMORY;
    }
    if (m_pMediaType) DeleteMediaType(m_pMediaType);
    m_pMediaType = copy;
    // A null type clears the type-changed flag, so GetMediaType answers S_FALSE afterwards.
    if (copy)
        m_dwFlags |= Sample_TypeChanged;
    else
        m_dwFlags &= ~Sample_TypeChanged;
    return NOERROR;
}

STDMETHODIMP CMediaSample::IsDiscontinuity() {
    return (m_dwFlags & Sample_Discontinuity) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL bDiscont) {
    if (bDiscont)
        m_dwFlags |= Sample_Discontinuity;
    else
        m_dwFlags &= ~Sample_Discontinuity;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
    CheckPointer(pTimeStart, E_POINTER);
    CheckPointer(pTimeEnd, E_POINTER);
    if (!(m_dwFlags & Sample_MediaTimeValid)) return VFW_E_MEDIA_TIME_NOT_SET;
    *pTimeStart = m_MediaStart;
    *pTimeEnd = m_MediaStart + m_MediaEnd;
    return NOERROR;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
    if (pTimeStart == NULL) {
        m_dwFlags &= ~Sample_MediaTimeValid;
        return NOERROR;
    }
    CheckPointer(pTimeEnd, E_POINTER);
    if (*pTimeEnd < *pTimeStart) return E_INVALIDARG;
    m_MediaStart = *pTimeStart;
    // An end before the start is refused above, so the stored length is never negative.
    m_MediaEnd = (LONG)(*pTimeEnd - *pTimeStart);
    m_dwFlags |= Sample_MediaTimeValid;
    return NOERROR;
}

STDMETHODIMP CMediaSample::GetProperties(DWORD cbProperties, BYTE* pbProperties) {
    if (cbProperties == 0) return S_OK;
    CheckPointer(pbProperties, E_POINTER);
    // A caller may ask for a shorter prefix of the structure, but never for more than the whole of
    // it.
    if (cbProperties > sizeof(AM_SAMPLE2_PROPERTIES)) return E_INVALIDARG;
    AM_SAMPLE2_PROPERTIES props;
    // cbData records the size the caller asked for, and memcpy copies just that many bytes, so a
    // short caller gets a matching prefix.
    props.cbData = cbProperties < sizeof(props) ? cbProperties : (DWORD)sizeof(props);
    props.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
    // Media-time validity is stripped from the flags given out, and the type pointer is the
    // sample's own, not a new one.
    props.dwSampleFlags = m_dwFlags & ~Sample_MediaTimeValid;
    props.lActual = m_lActual;
    props.tStart = m_Start;
    props.tStop = m_End;
    props.dwStreamId = m_dwStreamId;
    props.pMediaType = (m_dwFlags & Sample_TypeChanged) ? m_pMediaType : NULL;
    props.pbBuffer = m_pBuffer;
    props.cbBuffer = m_cbBuffer;
    std::memcpy(pbProperties, &props, cbProperties);
    return S_OK;
}

STDMETHODIMP CMediaSample::SetProperties(DWORD cbProperties, const BYTE* pbProperties) {
    if (cbProperties == 0) return S_OK;
    CheckPointer(pbProperties, E_POINTER);
    if (cbProperties > sizeof(AM_SAMPLE2_PROPERTIES)) return E_INVALIDARG;
    AM_SAMPLE2_PROPERTIES props;
    // Zero-filling first means that fields beyond the caller's prefix read as zero rather than as
    // stack garbage.
    std::memset(&props, 0, sizeof(props));
    std::memcpy(&props, pbProperties, cbProperties);
    // The structure's own cbData must agree with the byte count passed in.
    if (props.cbData != cbProperties) return E_INVALIDARG;
    // covers(end) is true when a field ending at that offset lies wholly inside the caller's
    // prefix.
    auto covers = [&](size_t end) { return cbProperties >= end; };

    // The buffer belongs to the allocator: it cannot be changed here.
    if (covers(offsetof(AM_SAMPLE2_PROPERTIES, cbBuffer) + sizeof(LONG)) &&
        (props.pbBuffer != m_pBuffer || props.cbBuffer != m_cbBuffer))
        return E_INVALIDARG;
    // Both checks come before any state changes, so a refusal leaves the sample as it was.
    if (covers(offsetof(AM_SAMPLE2_PROPERTIES, lActual) + sizeof(LONG)) &&
        (props.lActual < 0 || props.lActual > m_cbBuffer))
        return VFW_E_BUFFER_OVERFLOW;
    // The type travels only when the caller's structure covers it; a caller
    // that stops short keeps the sample's own type and type-changed flag.
    bool flagsCovered = covers(offsetof(AM_SAMPLE2_PROPERTIES, dwSampleFlags) + sizeof(DWORD));
    bool typeChanged = props.dwSampleFlags & AM_SAMPLE_TYPECHANGED;
    if (covers(offsetof(AM_SAMPLE2_PROPERTIES, pMediaType) + sizeof(void*))) {
        // When the type-changed flag is clear, a covered pointer is ignored and the stored type is
        // removed; if the copy fails, nothing else has changed yet.
        HRESULT hr = SetMediaType(typeChanged ? props.pMediaType : NULL);
        if (FAILED(hr)) return hr;
    } else if (flagsCovered && !typeChanged) {
        // The flags say the type is unchanged but no pointer arrived, so the old type is dropped.
        SetMediaType(NULL);
    }
    if (covers(offsetof(AM_SAMPLE2_PROPERTIES, dwTypeSpecificFlags) + sizeof(DWORD)))
        m_dwTypeSpecificFlags = props.dwTypeSpecificFlags;
    if (flagsCovered)
        m_dwFlags = (props.dwSampleFlags & Sample_ValidFlags &
                     ~(Sample_MediaTimeValid | Sample_TypeChanged)) |
                    (m_dwFlags & Sample_MediaTimeValid) | (m_pMediaType ? Sample_TypeChanged : 0);
    if (covers(offsetof(AM_SAMPLE2_PROPERTIES, lActual) + sizeof(LONG))) m_lActual = props.lActual;
    // Start and stop are set together and only when the prefix reaches tStop.
    if (covers(offsetof(AM_SAMPLE2_PROPERTIES, tStop) + sizeof(REFERENCE_TIME))) {
        m_Start = props.tStart;
        m_End = props.tStop;
    }
    if (covers(offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId) + sizeof(DWORD)))
        m_dwStreamId = props.dwStreamId;
    return S_OK;
}
