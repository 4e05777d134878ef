// A filter laid out as the filter wizard generates one: every pixel copied
// through the pixel accessors, then the caption "<count> Overlay text here"
// stamped by Overlay through GDI. It proves that qvlib and the GDI layer
// give a generated project everything it uses.
#pragma once
#include "qvdxf.h"

class CSkeleton : public CqvFilter {
public:
    CSkeleton(LPCTSTR tszName, LPUNKNOWN punk, HRESULT* phr);
    ~CSkeleton() override;

    HRESULT InitVars() override;
    HRESULT TransformFrame(BYTE* pInData, BYTE* pOutData) override;
    HRESULT Overlay(BYTE* pDestData, const char* Str);

    void SetPix(BYTE* pDestData, int x, int y, int r, int g, int b);
    short GetB(BYTE* pSrc, int x, int y);
    short GetG(BYTE* pSrc, int x, int y);
    short GetR(BYTE* pSrc, int x, int y);

    HBITMAP m_DibSection;
    HDC m_DC;
    BYTE* m_pDibBits;

private:
    void ReleaseOverlay();
};
