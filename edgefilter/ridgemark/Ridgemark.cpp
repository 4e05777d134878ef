#include "Ridgemark.h"

#include "ridgemark_uids.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

CUnknown* WINAPI CRidgemark::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    CRidgemark* filter = new (std::nothrow) CRidgemark(NULL, pUnk);
    if (filter == NULL) *phr = E_OUTOFMEMORY;
    return filter;
}

CRidgemark::CRidgemark(LPCTSTR pName, LPUNKNOWN pUnk)
    : CqvFilter(pName, pUnk, CLSID_Ridgemark), m_DibSection(NULL), m_DC(NULL), m_pDibBits(NULL),
      m_highThreshold(kvcanny::kNoSurvivorHigh), m_lowThreshold(kvcanny::kNoSurvivorLow),
      m_detectorReady(false) {}

CRidgemark::~CRidgemark() {
    ReleaseOverlay();
}

// Per output connection. A top-down format (negative height) is detected by
// memory row like a bottom-up one; a buffer smaller than the picture leaves
// the frames black. Without scratch memory the frames still flow, black but
// captioned: the base ignores what this returns.
HRESULT CRidgemark::InitVars() {
    CopyFrame = false;
    FrameCnt = 0;
    if (!m_detector) m_detector.reset(new (std::nothrow) kvcanny::EdgeDetector());
    m_detectorReady =
        m_detector &&
        m_detector->configure(xImage, yImage, nRow, static_cast<size_t>(std::max(gSrcSize, 0)));
    if (m_detector) gSrcSize = static_cast<int>(m_detector->frameBytes());
    return m_detectorReady ? S_OK : E_OUTOFMEMORY;
}

// The base hands over a zero-filled output frame; the detector whitens the
// edge pixels in it. The caption goes on whatever the overlay reports.
HRESULT CRidgemark::TransformFrame(BYTE* pInData, BYTE* pOutData) {
    if (m_detectorReady) {
        const kvcanny::Thresholds t = m_detector->detect(pInData, pOutData);
        m_highThreshold = t.high;
        m_lowThreshold = t.low;
    }
    Overlay(pOutData, "Canny Edge Detector");
    return S_OK;
}

// The caption is drawn through a bitmap of the input's own format, so it lands
// in picture coordinates whichever way the rows run.
HRESULT CRidgemark::Overlay(BYTE* pDestData, const char* Str) {
    if (FrameCnt <= 1 || m_DibSection == NULL) {
        ReleaseOverlay();
        VIDEOINFOHEADER* pvi = (VIDEOINFOHEADER*)m_pInput->CurrentMediaType().Format();
        m_DibSection = CreateDIBSection(NULL, (BITMAPINFO*)&pvi->bmiHeader, DIB_RGB_COLORS,
                                        (void**)&m_pDibBits, NULL, 0);
        if (m_DibSection == NULL) return E_FAIL;
        m_DC = CreateCompatibleDC(NULL);
        if (m_DC == NULL) return E_FAIL;
        SelectObject(m_DC, m_DibSection);
        SetTextColor(m_DC, RGB(255, 0, 0));
        SetBkMode(m_DC, TRANSPARENT);
        SetTextAlign(m_DC, TA_CENTER | TA_TOP);
    }
    DIBSECTION ds;
    if (!GetObjectA(m_DibSection, sizeof ds, &ds)) return E_FAIL;
    const size_t bytes = std::min<size_t>(size_t(std::max(gSrcSize, 0)), ds.dsBmih.biSizeImage);
    memcpy(m_pDibBits, pDestData, bytes);
    char caption[256];
    snprintf(caption, sizeof caption, "%i %s", FrameCnt, Str);
    TextOutA(m_DC, 100, 10, caption, int(strlen(caption)));
    memcpy(pDestData, m_pDibBits, bytes);
    return S_OK;
}

void CRidgemark::ReleaseOverlay() {
    if (m_DC) DeleteDC(m_DC);
    if (m_DibSection) DeleteObject(m_DibSection);
    m_DC = NULL;
    m_DibSection = NULL;
    m_pDibBits = NULL;
}

void CRidgemark::SetPix(BYTE* pDestData, int x, int y, int r, int g, int b) {
    BYTE* p = pDestData + y * nRow + x * nPixel;
    p[0] = BYTE(b);
    p[1] = BYTE(g);
    p[2] = BYTE(r);
}

short CRidgemark::GetB(const BYTE* pSrc, int x, int y) {
    return pSrc[y * nRow + x * nPixel];
}
short CRidgemark::GetG(const BYTE* pSrc, int x, int y) {
    return pSrc[y * nRow + x * nPixel + 1];
}
short CRidgemark::GetR(const BYTE* pSrc, int x, int y) {
    return pSrc[y * nRow + x * nPixel + 2];
}
