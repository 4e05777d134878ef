// A video renderer with a window of its own, shared by the example
// renderers: each frame is drawn into the window with CDrawImage, then the
// derived renderer draws over it (DrawOverlay) on the same DC. The window
// answers IVideoWindow; the figures come from CBaseVideoRenderer.
#pragma once
#include <streams.h>
#include <winctrl.h>
#include <winutil.h>

#include "sdkrenderers_ids.h"

class CWindowRenderer;

class CRendererWindow : public CBaseControlWindow {
public:
    CRendererWindow(CWindowRenderer* pRenderer, LPUNKNOWN pUnk, HRESULT* phr);
    ~CRendererWindow();
    LPTSTR GetClassWindowStyles(DWORD* pClassStyles, DWORD* pWindowStyles,
                                DWORD* pWindowStylesEx) override;
    LRESULT OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
};

class CWindowRenderer : public CBaseVideoRenderer, public ISdkRendererWindow {
public:
    CWindowRenderer(REFCLSID clsid, LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CWindowRenderer();

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP GetWindowHandle(HWND* phwnd) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT Active() override;
    HRESULT DoRenderSample(IMediaSample* pMediaSample) override;

protected:
    friend class CRendererWindow; // shares the renderer's interface lock
    // Draws over the frame just drawn into the window's DC.
    virtual void DrawOverlay(HDC hdc, IMediaSample* pMediaSample, const RECT& target) = 0;
    const VIDEOINFOHEADER* Format() { return (const VIDEOINFOHEADER*)m_mtIn.Format(); }

    CRendererWindow m_Window;
    CDrawImage m_DrawImage;
    CImageDisplay m_Display;
    CMediaType m_mtIn;
    LONG m_nFrame; // frames drawn since the filter left the stopped state
};
