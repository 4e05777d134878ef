//------------------------------------------------------------------------------
// File: $$root$$.h
//
// C$$root$$ is a basic transform filter for video: every frame passes through
// TransformFrame in $$root$$.cpp, which copies it and stamps a caption.
//
// Register the module with "regsvr32 $$root$$.ax" (the project's build does
// so after every build). Then insert the filter into a graph with the
// platform's graph editor, or with an application made by Loomwright.
//------------------------------------------------------------------------------

#include <streams.h>   // the media SDK's base classes
#include <initguid.h>  // the identifiers below are defined here, not declared
#include <stdio.h>
#include <tchar.h>
#include "qvdxf.h"     // the filter base library

DEFINE_GUID(CLSID_$$root$$,$$APP_CLSID$$);
DEFINE_GUID(IID_I$$root$$, $$APP_IID$$);

class C$$root$$ : public CqvFilter
{
public:
    DECLARE_IUNKNOWN;
    static CUnknown * WINAPI CreateInstance(LPUNKNOWN punk, HRESULT *phr);

    C$$root$$(LPCTSTR tszName, LPUNKNOWN punk, HRESULT *phr);
    ~C$$root$$();

    HRESULT InitVars();
    HRESULT TransformFrame(BYTE *pInData, BYTE *pOutData);
    HRESULT Overlay(BYTE *pDestData, const char *Str);

    void SetPix(BYTE *pDestData, int x, int y, int r, int g, int b);
    short GetB(BYTE *pSrc, int x, int y);
    short GetG(BYTE *pSrc, int x, int y);
    short GetR(BYTE *pSrc, int x, int y);

    HBITMAP m_DibSection;
    HDC m_DC;
    BYTE *m_pDibBits;

private:
    // Releases the caption's bitmap and drawing surface, if any.
    void FreeOverlay();
};

//
// Registration: the base classes' routine does the work, driven by the
// setup data and factory table below.
//
STDAPI DllRegisterServer()
{
    return AMovieDllRegisterServer2( TRUE );
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2( FALSE );
}

#define TRANSFORM_NAME L"$$root$$ Filter"

// Setup data: no registered pins, never picked by automatic graph building.
const AMOVIESETUP_FILTER sud$$root$$ =
{
    &CLSID_$$root$$,    // class identifier
    TRANSFORM_NAME,     // name
    MERIT_DO_NOT_USE,   // merit
    0,                  // number of pins
    NULL                // pin details
};

// The classes this module makes: one filter.
CFactoryTemplate g_Templates[] =
{
    { TRANSFORM_NAME
    , &CLSID_$$root$$
    , C$$root$$::CreateInstance
    , NULL
    , &sud$$root$$ }
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

//
// CreateInstance: called by the class factory for a new filter object.
//
CUnknown * WINAPI C$$root$$::CreateInstance(LPUNKNOWN punk, HRESULT *phr)
{
    C$$root$$ *pNewObject = new C$$root$$(NAME("$$root$$"), punk, phr);
    if (pNewObject == NULL) {
        *phr = E_OUTOFMEMORY;
    }
    return pNewObject;
}

//
// Overlay: draws "<frame count> <text>" in red into the frame, centred on a
// point 100 pixels from the left and 10 from the top of the picture. The
// bitmap and drawing surface are made on the first frame of a connection.
//
HRESULT C$$root$$::Overlay(BYTE *pDestData, const char *Str)
{
    const BITMAPINFOHEADER *pHeader =
        &((VIDEOINFOHEADER *)m_pInput->CurrentMediaType().Format())->bmiHeader;

    if (FrameCnt <= 1 || m_DibSection == NULL) {
        FreeOverlay();
        BITMAPINFO bmi;
        memset(&bmi, 0, sizeof(bmi));
        bmi.bmiHeader = *pHeader;
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biCompression = BI_RGB;
        bmi.bmiHeader.biClrUsed = 0;
        m_DibSection = CreateDIBSection(NULL, &bmi, DIB_RGB_COLORS, (void **)&m_pDibBits, NULL, 0);
        if (m_DibSection == NULL) return E_FAIL;
        m_DC = CreateCompatibleDC(NULL);
        if (m_DC == NULL) return E_FAIL;
        SelectObject(m_DC, m_DibSection);
        SetTextColor(m_DC, RGB(255, 0, 0));
        SetBkMode(m_DC, TRANSPARENT);
        SetTextAlign(m_DC, TA_CENTER | TA_TOP);
    }

    // Never copy more than the bitmap holds.
    LONG rowBytes = ((pHeader->biWidth * pHeader->biBitCount + 31) / 32) * 4;
    LONG rows = pHeader->biHeight < 0 ? -pHeader->biHeight : pHeader->biHeight;
    LONG bytes = gSrcSize < rowBytes * rows ? gSrcSize : rowBytes * rows;

    memcpy(m_pDibBits, pDestData, bytes);
    char szText[256];
    int length = snprintf(szText, sizeof(szText), "%i %s", FrameCnt, Str);
    if (length < 0 || length > 255) length = 255;
    TextOut(m_DC, 100, 10, szText, length);
    memcpy(pDestData, m_pDibBits, bytes);
    return S_OK;
}

void C$$root$$::FreeOverlay()
{
    if (m_DC != NULL) DeleteDC(m_DC);
    if (m_DibSection != NULL) DeleteObject(m_DibSection);
    m_DC = NULL;
    m_DibSection = NULL;
    m_pDibBits = NULL;
}
