// A reference colour-space display filter for colourlab's three branches.
//
// It reads the colour-space block in the blackboard "GlobalIntercom": its
// branch number k and label while it is being created (the host announces
// the branch just before), and the matrix and offsets of the current build on
// every frame. It shows output k of the panel's equation, row k of the matrix
// times (R, G, B) plus offset k, clamped to 0..255, as a grey picture with
// the label written on it.
#pragma once
#include <streams.h>

#include "ColourSpaceBlock.h"
#include "qvdxf.h"

class CColourSpaceDisplay : public CqvFilter {
public:
    DECLARE_IUNKNOWN;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN punk, HRESULT* phr);

    CColourSpaceDisplay(LPCTSTR tszName, LPUNKNOWN punk, HRESULT* phr);
    ~CColourSpaceDisplay() override;

    HRESULT InitVars() override;
    HRESULT TransformFrame(BYTE* pInData, BYTE* pOutData) override;

    int Branch() const { return m_branch; }
    const char* Label() const { return m_label; }

private:
    HRESULT Overlay(BYTE* pDestData, const char* Str);
    void ReleaseOverlay();

    const ColourSpaceBlock* m_pBoard; // null when the blackboard cannot be opened
    int m_branch;                     // 1..3, or 0 when created outside a branch build
    char m_label[COLOURSPACE_LABEL_SIZE];
    HBITMAP m_DibSection;
    HDC m_DC;
    BYTE* m_pDibBits;
};
