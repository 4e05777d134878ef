// CRidgemark: the Canny edge detection filter. Every 24-bit RGB frame becomes
// a black-and-white edge map with the frame count and "Canny Edge Detector"
// stamped on it in red.
#pragma once
#include <streams.h>

#include "qvdxf.h"

#include <kvcanny/edge_detector.h>

#include <memory>

class CRidgemark : public CqvFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CRidgemark() override;

    HRESULT InitVars() override;
    HRESULT TransformFrame(BYTE* pInData, BYTE* pOutData) override;

    // The caption skeleton every filter on CqvFilter carries.
    HRESULT Overlay(BYTE* pDestData, const char* Str);
    void SetPix(BYTE* pDestData, int x, int y, int r, int g, int b);
    short GetR(const BYTE* pSrc, int x, int y);
    short GetG(const BYTE* pSrc, int x, int y);
    short GetB(const BYTE* pSrc, int x, int y);

private:
    CRidgemark(LPCTSTR pName, LPUNKNOWN pUnk);
    void ReleaseOverlay();

    HBITMAP m_DibSection;
    HDC m_DC;
    BYTE* m_pDibBits;

    int m_highThreshold;
    int m_lowThreshold;
    // The detector and its scratch maps (the edge buffer, direction and
    // magnitude maps), made at the first connection and kept per instance.
    std::unique_ptr<kvcanny::EdgeDetector> m_detector;
    bool m_detectorReady;
};
