// CImageAllocator and CImageSample: samples whose memory is a DIB section.
#include "streams.h"
#include "baseclasses/winutil.h"

// GetDIBData returns null until SetDIBData runs, so FastRender falls back for such a sample.
CImageSample::CImageSample(CBaseAllocator* pAllocator, LPCTSTR pName, HRESULT* phr, LPBYTE pBuffer,
                           LONG length)
    : CMediaSample(pName, pAllocator, phr, pBuffer, length), m_bInit(FALSE) {
    ZeroMemory(&m_DibData, sizeof(m_DibData));
}

void CImageSample::SetDIBData(DIBDATA* pDibData) {
    m_DibData = *pDibData;
    m_bInit = TRUE;
}

DIBDATA* CImageSample::GetDIBData() {
    return m_bInit ? &m_DibData : NULL;
}

CImageAllocator::CImageAllocator(CBaseFilter* pFilter, LPCTSTR pName, HRESULT* phr)
    : CBaseAllocator(pName, NULL, phr), m_pFilter(pFilter), m_pMediaType(NULL) {}

CImageAllocator::~CImageAllocator() {
    // Decommit comes first, then Free releases the bitmaps held in the free list.
    Decommit();
    Free();
}

// The allocator is part of the filter: the filter's count keeps both alive.
STDMETHODIMP_(ULONG) CImageAllocator::NonDelegatingAddRef() {
    return m_pFilter->AddRef();
}

STDMETHODIMP_(ULONG) CImageAllocator::NonDelegatingRelease() {
    return m_pFilter->Release();
}

void CImageAllocator::NotifyMediaType(CMediaType* pMediaType) {
    // The pointer is kept, not copied, and sizing reads through it.
    m_pMediaType = pMediaType;
}

// Raises the buffer to one image and the count to at least 1, and never lowers either. A 320×240
// 32-bit format is 1280 × 240 = 307200 bytes, so a request for 100000 becomes 307200.
HRESULT CImageAllocator::CheckSizes(ALLOCATOR_PROPERTIES* pRequest) {
    if (!m_pMediaType || m_pMediaType->FormatLength() < sizeof(VIDEOINFOHEADER))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const auto* vih = (const VIDEOINFOHEADER*)m_pMediaType->Format();
    const LONG image = (LONG)DIBSIZE(vih->bmiHeader);
    if (image <= 0) return VFW_E_TYPE_NOT_ACCEPTED;
    if (pRequest->cbBuffer < image) pRequest->cbBuffer = image;
    if (pRequest->cBuffers < 1) pRequest->cBuffers = 1;
    // The pixels are the bitmap's: nothing in front of them, and a bitmap's
    // rows already start on 4-byte boundaries.
    pRequest->cbPrefix = 0;
    pRequest->cbAlign = 1;
    return NOERROR;
}

STDMETHODIMP CImageAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                            ALLOCATOR_PROPERTIES* pActual) {
    CheckPointer(pRequest, E_POINTER);
    CheckPointer(pActual, E_POINTER);
    ALLOCATOR_PROPERTIES adjusted = *pRequest;
    HRESULT hr = CheckSizes(&adjusted);
    if (FAILED(hr)) return hr;
    return CBaseAllocator::SetProperties(&adjusted, pActual);
}

HRESULT CImageAllocator::CreateDIB(LONG InSize, DIBDATA& DibData) {
    const auto* vih = (const VIDEOINFOHEADER*)m_pMediaType->Format();
    void* bits = NULL;
    HBITMAP bitmap =
        CreateDIBSection(NULL, (const BITMAPINFO*)&vih->bmiHeader, DIB_RGB_COLORS, &bits, NULL, 0);
    if (!bitmap || !bits) return E_OUTOFMEMORY;
    ZeroMemory(&DibData, sizeof(DibData));
    DibData.hBitmap = bitmap;
    DibData.pBase = (BYTE*)bits;
    GetObjectA(bitmap, sizeof(DIBSECTION), &DibData.DibSection);
    if ((LONG)DibData.DibSection.dsBmih.biSizeImage < InSize &&
        (LONG)DIBSIZE(DibData.DibSection.dsBmih) < InSize) {
        DeleteObject(bitmap);
        return E_OUTOFMEMORY;
    }
    return NOERROR;
}

CImageSample* CImageAllocator::CreateImageSample(LPBYTE pData, LONG Length) {
    HRESULT hr = NOERROR;
    // A sample whose constructor reports failure through hr is deleted and null is returned.
    auto* sample = new (std::nothrow) CImageSample(this, NAME("Video sample"), &hr, pData, Length);
    if (sample && FAILED(hr)) {
        delete sample;
        return NULL;
    }
    return sample;
}

HRESULT CImageAllocator::Alloc() {
    CAutoLock lock(&m_cs);
    // The type may have changed since SetProperties: the bitmaps must still
    // hold the buffers' size.
    ALLOCATOR_PROPERTIES props = {m_lCount, m_lSize, m_lAlignment, m_lPrefix};
    HRESULT hr = CheckSizes(&props);
    if (FAILED(hr)) return hr;
    // CheckSizes only raises cbBuffer, so a difference here means the current image is larger than
    // the committed size: 307200 against 100000 is refused.
    if (props.cbBuffer != m_lSize) return VFW_E_SIZENOTSET;
    hr = CBaseAllocator::Alloc();
    if (FAILED(hr)) return hr;
    Free();
    for (LONG i = 0; i < m_lCount; i++) {
        DIBDATA dib;
        hr = CreateDIB(m_lSize, dib);
        if (FAILED(hr)) {
            // Free releases the samples built so far along with their bitmaps.
            Free();
            return hr;
        }
        CImageSample* sample = CreateImageSample(dib.pBase, m_lSize);
        if (!sample) {
            DeleteObject(dib.hBitmap);
            Free();
            return E_OUTOFMEMORY;
        }
        sample->SetDIBData(&dib);
        // Each sample goes to the head of the free list and counts as both allocated and free.
        sample->m_pNext = m_pFree;
        m_pFree = sample;
        m_lAllocated++;
        m_lFree++;
    }
    return NOERROR;
}

// Called once every sample is back: the bitmaps go with the samples, so a
// new connection (or size) starts from fresh ones.
void CImageAllocator::Free() {
    CAutoLock lock(&m_cs);
    while (m_pFree) {
        auto* sample = static_cast<CImageSample*>(m_pFree);
        m_pFree = sample->m_pNext;
        // The bitmap is deleted along with its sample, because the sample's buffer is the bitmap's
        // bits.
        if (DIBDATA* dib = sample->GetDIBData()) DeleteObject(dib->hBitmap);
        delete sample;
    }
    m_lAllocated = 0;
    m_lFree = 0;
}
