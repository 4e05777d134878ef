// Pin and media-type enumerators. Both notice when the filter's pins or the
// pin's types change under them and answer VFW_E_ENUM_OUT_OF_SYNC.
#include "streams.h"

// A clone copies the source's position, count and version, so it carries on from the same place
// and is checked for sync against the same snapshot. A fresh enumerator takes its snapshot from
// the filter. It holds a filter reference, and the count starts at 1 for its creator.
CEnumPins::CEnumPins(CBaseFilter* pFilter, CEnumPins* pEnumPins)
    : m_Position(0), m_PinCount(0), m_pFilter(pFilter), m_Version(0), m_cRef(1) {
    m_pFilter->AddRef();
    if (pEnumPins) {
        m_Position = pEnumPins->m_Position;
        m_PinCount = pEnumPins->m_PinCount;
        m_Version = pEnumPins->m_Version;
    } else {
        m_Version = m_pFilter->GetPinVersion();
        m_PinCount = m_pFilter->GetPinCount();
    }
}

CEnumPins::~CEnumPins() {
    m_pFilter->Release();
}

STDMETHODIMP CEnumPins::QueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IEnumPins || riid == IID_IUnknown) return GetInterface((IEnumPins*)this, ppv);
    *ppv = NULL;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumPins::AddRef() {
    return (ULONG)++m_cRef;
}

STDMETHODIMP_(ULONG) CEnumPins::Release() {
    LONG cRef = --m_cRef;
    if (cRef == 0) delete this;
    return (ULONG)cRef;
}

STDMETHODIMP CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) {
    CheckPointer(ppPins, E_POINTER);
    // Without pcFetched only one item may be asked for.
    if (pcFetched)
        *pcFetched = 0;
    else if (cPins > 1)
        return E_INVALIDARG;
    if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG cFetched = 0;
    // Each fetched pin carries a reference for the caller. Example: 3 pins, position 2, two asked
    // for → one fetched and S_FALSE. A null pin ends the loop early.
    while (cFetched < cPins && m_Position < m_PinCount) {
        CBasePin* pPin = m_pFilter->GetPin(m_Position++);
        if (!pPin) break;
        pPin->AddRef();
        ppPins[cFetched++] = pPin;
    }
    if (pcFetched) *pcFetched = cFetched;
    return cFetched == cPins ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG cPins) {
    if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    // Skipping past the end leaves the position alone: 3 pins at position 1 and a skip of 3 leaves
    // 2 → S_FALSE, still at position 1.
    ULONG left = (ULONG)(m_PinCount - m_Position);
    if (cPins > left) return S_FALSE;
    m_Position += (int)cPins;
    return NOERROR;
}

STDMETHODIMP CEnumPins::Reset() {
    // Takes a new snapshot of the filter; this is the only way back from out-of-sync.
    m_Version = m_pFilter->GetPinVersion();
    m_PinCount = m_pFilter->GetPinCount();
    m_Position = 0;
    return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins** ppEnum) {
    CheckPointer(ppEnum, E_POINTER);
    if (AreWeOutOfSync()) {
        *ppEnum = NULL;
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    *ppEnum = new (std::nothrow) CEnumPins(m_pFilter, this);
    return *ppEnum ? NOERROR : E_OUTOFMEMORY;
}

// Keeps no count, because types are asked from the pin one index at a time until it stops
// answering S_OK.
CEnumMediaTypes::CEnumMediaTypes(CBasePin* pPin, CEnumMediaTypes* pEnumMediaTypes)
    : m_Position(0), m_pPin(pPin), m_Version(0), m_cRef(1) {
    m_pPin->AddRef();
    if (pEnumMediaTypes) {
        m_Position = pEnumMediaTypes->m_Position;
        m_Version = pEnumMediaTypes->m_Version;
    } else {
        m_Version = m_pPin->GetMediaTypeVersion();
    }
}

CEnumMediaTypes::~CEnumMediaTypes() {
    m_pPin->Release();
}

STDMETHODIMP CEnumMediaTypes::QueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IEnumMediaTypes || riid == IID_IUnknown)
        return GetInterface((IEnumMediaTypes*)this, ppv);
    *ppv = NULL;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::AddRef() {
    return (ULONG)++m_cRef;
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::Release() {
    LONG cRef = --m_cRef;
    if (cRef == 0) delete this;
    return (ULONG)cRef;
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes,
                                   ULONG* pcFetched) {
    CheckPointer(ppMediaTypes, E_POINTER);
    if (pcFetched)
        *pcFetched = 0;
    else if (cMediaTypes > 1)
        return E_INVALIDARG;
    if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG cFetched = 0;
    while (cFetched < cMediaTypes) {
        CMediaType cmt;
        // Any answer other than S_OK ends the list. The position moves before the copy is made, so
        // a failed copy skips that type; each copy is the caller's to free.
        HRESULT hr = m_pPin->GetMediaType(m_Position, &cmt);
        if (S_OK != hr) break;
        m_Position++;
        AM_MEDIA_TYPE* pmt = CreateMediaType(&cmt);
        if (!pmt) break;
        ppMediaTypes[cFetched++] = pmt;
    }
    if (pcFetched) *pcFetched = cFetched;
    return cFetched == cMediaTypes ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG cMediaTypes) {
    if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    // Unlike pin Skip, this moves as far as it can before returning S_FALSE: with 2 types at
    // position 0, a skip of 3 ends at position 2.
    while (cMediaTypes--) {
        CMediaType cmt;
        if (m_pPin->GetMediaType(m_Position, &cmt) != S_OK) return S_FALSE;
        m_Position++;
    }
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset() {
    m_Position = 0;
    m_Version = m_pPin->GetMediaTypeVersion();
    return NOERROR;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum) {
    CheckPointer(ppEnum, E_POINTER);
    if (AreWeOutOfSync()) {
        *ppEnum = NULL;
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    *ppEnum = new (std::nothrow) CEnumMediaTypes(m_pPin, this);
    return *ppEnum ? NOERROR : E_OUTOFMEMORY;
}
