// The one format a CqvFilter handles, 24-bit RGB video, identical on both
// pins; and the buffer sizing that also fixes the frame geometry.
#include "qvdxf.h"

#include <cstdint>

namespace {

bool isRgb24Video(const CMediaType* mt) {
    if (!mt || *mt->Type() != MEDIATYPE_Video || *mt->Subtype() != MEDIASUBTYPE_RGB24) return false;
    if (*mt->FormatType() != FORMAT_VideoInfo || !mt->Format() ||
        mt->FormatLength() < sizeof(VIDEOINFOHEADER))
        return false;
    const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->Format());
    // A top-down height is used by its magnitude, which the most negative
    // one does not have.
    return vih->bmiHeader.biBitCount == 24 && vih->bmiHeader.biHeight != INT32_MIN;
}

} // namespace

HRESULT CqvFilter::CheckInputType(const CMediaType* mtIn) {
    return isRgb24Video(mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CqvFilter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    return isRgb24Video(mtIn) && mtOut && *mtIn == *mtOut ? S_OK : E_FAIL;
}

HRESULT CqvFilter::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (!m_pInput || !m_pInput->IsConnected()) return E_UNEXPECTED;
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    CheckPointer(pMediaType, E_POINTER);
    *pMediaType = m_pInput->CurrentMediaType();
    return S_OK;
}

// One output buffer as large as the upstream's buffers: the derived filter
// writes its result straight into it.
HRESULT CqvFilter::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) {
    if (!m_pInput || !m_pInput->IsConnected()) return E_UNEXPECTED;
    CheckPointer(pAlloc, E_POINTER);
    CheckPointer(pProperties, E_POINTER);
    pProperties->cBuffers = 1;

    IMemAllocator* upstream = NULL;
    HRESULT hr = m_pInput->GetAllocator(&upstream);
    if (FAILED(hr)) return hr;
    ALLOCATOR_PROPERTIES upstreamProps{};
    hr = upstream->GetProperties(&upstreamProps);
    upstream->Release();
    if (FAILED(hr)) return hr;
    pProperties->cbBuffer = upstreamProps.cbBuffer;

    ALLOCATOR_PROPERTIES actual{};
    hr = pAlloc->SetProperties(pProperties, &actual);
    if (FAILED(hr)) return hr;
    if (actual.cBuffers < 1 || actual.cbBuffer < pProperties->cbBuffer) return E_FAIL;

    const BITMAPINFOHEADER& bmi =
        reinterpret_cast<const VIDEOINFOHEADER*>(m_pInput->CurrentMediaType().Format())->bmiHeader;
    // A row that does not fit the 32-bit fields cannot be addressed by any filter.
    const int64_t pixel = bmi.biBitCount / 8;
    const int64_t row = (int64_t(bmi.biWidth) * pixel + 3) & ~int64_t(3);
    if (row > INT32_MAX || row < INT32_MIN) return E_FAIL;

    gSrcSize = pProperties->cbBuffer;
    nPixel = int(pixel);
    xImage = bmi.biWidth;
    yImage = bmi.biHeight;
    nRow = int(row);
    FrameCnt = 0;
    InitVars();
    return S_OK;
}
