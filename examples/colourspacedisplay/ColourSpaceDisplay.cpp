#include "ColourSpaceDisplay.h"

#include <initguid.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "slateshare.h"

// {5B8A3C1E-6F2D-4E7A-9C41-0D3E2B7F8A61}
DEFINE_GUID(CLSID_ColourSpaceDisplay, 0x5b8a3c1e, 0x6f2d, 0x4e7a, 0x9c, 0x41, 0x0d, 0x3e, 0x2b,
            0x7f, 0x8a, 0x61);

#define DISPLAY_NAME L"qvColourSpaceDisplay Filter"

static const AMOVIESETUP_FILTER sudColourSpaceDisplay = {&CLSID_ColourSpaceDisplay, DISPLAY_NAME,
                                                         MERIT_DO_NOT_USE, 0, NULL};

CFactoryTemplate g_Templates[] = {{DISPLAY_NAME, &CLSID_ColourSpaceDisplay,
                                   CColourSpaceDisplay::CreateInstance, NULL,
                                   &sudColourSpaceDisplay}};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}

CUnknown* WINAPI CColourSpaceDisplay::CreateInstance(LPUNKNOWN punk, HRESULT* phr) {
    CColourSpaceDisplay* pNewObject =
        new (std::nothrow) CColourSpaceDisplay(NAME("Display"), punk, phr);
    if (pNewObject == NULL) *phr = E_OUTOFMEMORY;
    return pNewObject;
}

// The host announces the branch (number and label) right before it creates
// the instance, so this is the moment to take them. Every reading goes to
// the debugger output channel, which lets tests see what was read and when.
CColourSpaceDisplay::CColourSpaceDisplay(LPCTSTR tszName, LPUNKNOWN punk, HRESULT*)
    : CqvFilter(tszName, punk, CLSID_ColourSpaceDisplay), m_branch(0), m_DibSection(NULL),
      m_DC(NULL), m_pDibBits(NULL) {
    m_pBoard =
        (const ColourSpaceBlock*)OpenBlackboard(COLOURSPACE_BOARD_NAME, COLOURSPACE_BOARD_SIZE);
    m_label[0] = 0;
    if (m_pBoard) {
        m_branch = m_pBoard->branch;
        memcpy(m_label, m_pBoard->label, sizeof(m_label));
        m_label[sizeof(m_label) - 1] = 0;
    }
    char text[96];
    snprintf(text, sizeof text, "colourspace display: created for branch %d label \"%s\"\n",
             m_branch, m_label);
    OutputDebugStringA(text);
}

CColourSpaceDisplay::~CColourSpaceDisplay() {
    ReleaseOverlay();
    if (m_pBoard) CloseBlackboard((void*)m_pBoard);
}

HRESULT CColourSpaceDisplay::InitVars() {
    CopyFrame = false;
    ReleaseOverlay();
    FrameCnt = 0;
    return NOERROR;
}

HRESULT CColourSpaceDisplay::TransformFrame(BYTE* pInData, BYTE* pOutData) {
    if (m_branch < 1 || m_branch > 3 || !m_pBoard) return NOERROR; // nothing to show: black
    const double* row = &m_pBoard->matrix[3 * (m_branch - 1)];
    const double offset = m_pBoard->offset[m_branch - 1];
    // Only the rows the buffer holds: the base checks buffers against
    // gSrcSize, which an upstream filter may set below a whole picture.
    const int64_t pictureRows = yImage < 0 ? -int64_t(yImage) : yImage;
    const int rows = nRow > 0 ? int(std::min<int64_t>(pictureRows, gSrcSize / nRow)) : 0;
    for (int y = 0; y < rows; y++) {
        const BYTE* in = pInData + y * nRow;
        BYTE* out = pOutData + y * nRow;
        for (int x = 0; x < xImage; x++, in += 3, out += 3) {
            double v = row[0] * in[2] + row[1] * in[1] + row[2] * in[0] + offset;
            // The block comes from another process and may hold anything: a
            // NaN (which std::clamp passes through) shows as black.
            BYTE grey = v >= 0.0 ? (BYTE)std::min(v, 255.0) : 0;
            out[0] = out[1] = out[2] = grey;
        }
    }
    return Overlay(pOutData, m_label);
}

// The label goes through a bitmap of the frame's own format, so GDI places it
// in picture coordinates whatever the row order.
HRESULT CColourSpaceDisplay::Overlay(BYTE* pDestData, const char* Str) {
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
    GetObjectA(m_DibSection, sizeof ds, &ds);
    const size_t bytes = std::min<size_t>(size_t(std::max(gSrcSize, 0)), ds.dsBmih.biSizeImage);
    memcpy(m_pDibBits, pDestData, bytes);
    TextOutA(m_DC, xImage / 2, 10, Str, int(strlen(Str)));
    memcpy(pDestData, m_pDibBits, bytes);
    return NOERROR;
}

void CColourSpaceDisplay::ReleaseOverlay() {
    if (m_DC) DeleteDC(m_DC);
    if (m_DibSection) DeleteObject(m_DibSection);
    m_DC = NULL;
    m_DibSection = NULL;
    m_pDibBits = NULL;
}
