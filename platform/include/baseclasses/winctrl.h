// IVideoWindow and IBasicVideo for renderers that draw into their own
// window: CBaseControlWindow over a CBaseWindow, CBaseControlVideo over the
// renderer's source and target rectangles. Both are aggregated by the
// renderer (pUnk is its outer unknown) and guard their state with the
// renderer's interface lock; both answer VFW_E_NOT_CONNECTED until the pin
// given with SetControlWindowPin / SetControlVideoPin is connected.
//
// The window procedure must not take that interface lock: the methods here
// hold it while they size and show the window, which waits for the window
// thread.
#pragma once
#include "baseclasses/ctldisp.h"
#include "baseclasses/winutil.h"

class CBaseControlWindow : public CBaseVideoWindow, public CBaseWindow {
public:
    CBaseControlWindow(CBaseFilter* pFilter, CCritSec* pInterfaceLock, LPCTSTR pName,
                       LPUNKNOWN pUnk, HRESULT* phr);
    virtual ~CBaseControlWindow() {}

    void SetControlWindowPin(CBasePin* pPin) { m_pPin = pPin; }
    HWND GetOwnerWindow() { return m_hwndOwner; }
    BOOL IsAutoShowEnabled() { return m_bAutoShow; }
    COLORREF GetBorderColour() { return m_BorderColour; }
    BOOL IsCursorHidden() { return m_bCursorHidden; }
    HRESULT DoSetWindowStyle(LONG Style, LONG WindowLong);
    HRESULT DoGetWindowStyle(LONG* pStyle, LONG WindowLong);

    // Keyboard and mouse go to the message drain when there is one.
    BOOL PossiblyEatMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    // Hides the cursor over the window when asked to.
    LRESULT OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // IVideoWindow.
    STDMETHODIMP put_Caption(BSTR strCaption) override;
    STDMETHODIMP get_Caption(BSTR* pstrCaption) override;
    // WS_DISABLED, scroll bars and the minimised / maximised states are refused
    // (E_INVALIDARG): the window state is put_WindowState's.
    STDMETHODIMP put_WindowStyle(LONG WindowStyle) override;
    STDMETHODIMP get_WindowStyle(LONG* pWindowStyle) override;
    STDMETHODIMP put_WindowStyleEx(LONG WindowStyleEx) override;
    STDMETHODIMP get_WindowStyleEx(LONG* pWindowStyleEx) override;
    STDMETHODIMP put_AutoShow(LONG AutoShow) override;
    STDMETHODIMP get_AutoShow(LONG* AutoShow) override;
    STDMETHODIMP put_WindowState(LONG WindowState) override;
    STDMETHODIMP get_WindowState(LONG* pWindowState) override;
    STDMETHODIMP put_BackgroundPalette(LONG BackgroundPalette) override;
    STDMETHODIMP get_BackgroundPalette(LONG* pBackgroundPalette) override;
    STDMETHODIMP put_Visible(LONG Visible) override;
    STDMETHODIMP get_Visible(LONG* pVisible) override;
    STDMETHODIMP put_Left(LONG Left) override;
    STDMETHODIMP get_Left(LONG* pLeft) override;
    STDMETHODIMP put_Width(LONG Width) override;
    STDMETHODIMP get_Width(LONG* pWidth) override;
    STDMETHODIMP put_Top(LONG Top) override;
    STDMETHODIMP get_Top(LONG* pTop) override;
    STDMETHODIMP put_Height(LONG Height) override;
    STDMETHODIMP get_Height(LONG* pHeight) override;
    // The owner becomes the window's owner (coordinates are then in its
    // client area); 0 makes it top-level again.
    STDMETHODIMP put_Owner(OAHWND Owner) override;
    STDMETHODIMP get_Owner(OAHWND* Owner) override;
    STDMETHODIMP put_MessageDrain(OAHWND Drain) override;
    STDMETHODIMP get_MessageDrain(OAHWND* Drain) override;
    STDMETHODIMP get_BorderColor(LONG* Color) override;
    STDMETHODIMP put_BorderColor(LONG Color) override;
    // Full-screen mode is not offered: OAFALSE, and E_NOTIMPL to switch.
    STDMETHODIMP get_FullScreenMode(LONG* FullScreenMode) override;
    STDMETHODIMP put_FullScreenMode(LONG FullScreenMode) override;
    STDMETHODIMP SetWindowForeground(LONG Focus) override;
    // The owner passes on the messages a child window never sees (display
    // and colour changes, activation); they reach the window procedure.
    STDMETHODIMP NotifyOwnerMessage(OAHWND hwnd, LONG uMsg, LONG_PTR wParam,
                                    LONG_PTR lParam) override;
    STDMETHODIMP SetWindowPosition(LONG Left, LONG Top, LONG Width, LONG Height) override;
    STDMETHODIMP GetWindowPosition(LONG* pLeft, LONG* pTop, LONG* pWidth, LONG* pHeight) override;
    // The renderer knows its ideal sizes; the base has none (E_NOTIMPL).
    STDMETHODIMP GetMinIdealImageSize(LONG* pWidth, LONG* pHeight) override;
    STDMETHODIMP GetMaxIdealImageSize(LONG* pWidth, LONG* pHeight) override;
    STDMETHODIMP GetRestorePosition(LONG* pLeft, LONG* pTop, LONG* pWidth, LONG* pHeight) override;
    STDMETHODIMP HideCursor(LONG HideCursor) override;
    STDMETHODIMP IsCursorHidden(LONG* CursorHidden) override;

protected:
    HRESULT CheckConnected();
    // The window's rectangle in its owner's client coordinates (or the screen's).
    HRESULT GetPosition(RECT* pRect);

    CBaseFilter* m_pFilter;
    CCritSec* m_pInterfaceLock;
    CBasePin* m_pPin;
    HWND m_hwndOwner;
    HWND m_hwndDrain;
    BOOL m_bAutoShow;
    BOOL m_bBackgroundPalette;
    BOOL m_bCursorHidden;
    COLORREF m_BorderColour;
};

class CBaseControlVideo : public CBaseBasicVideo {
public:
    CBaseControlVideo(CBaseFilter* pFilter, CCritSec* pInterfaceLock, LPCTSTR pName, LPUNKNOWN pUnk,
                      HRESULT* phr);
    virtual ~CBaseControlVideo() {}

    void SetControlVideoPin(CBasePin* pPin) { m_pPin = pPin; }

    // What the renderer supplies.
    virtual HRESULT IsDefaultTargetRect() = 0;
    virtual HRESULT SetDefaultTargetRect() = 0;
    virtual HRESULT SetTargetRect(RECT* pTargetRect) = 0;
    virtual HRESULT GetTargetRect(RECT* pTargetRect) = 0;
    virtual HRESULT IsDefaultSourceRect() = 0;
    virtual HRESULT SetDefaultSourceRect() = 0;
    virtual HRESULT SetSourceRect(RECT* pSourceRect) = 0;
    virtual HRESULT GetSourceRect(RECT* pSourceRect) = 0;
    // The current picture as a packed DIB (see CopyImage).
    virtual HRESULT GetStaticImage(LONG* pBufferSize, LONG* pDIBImage) = 0;
    virtual VIDEOINFOHEADER* GetVideoFormat() = 0;
    virtual HRESULT OnUpdateRectangles() { return NOERROR; }

    // A source rectangle lies inside the video with a positive size; a
    // target rectangle has a positive size. E_INVALIDARG otherwise.
    HRESULT CheckSourceRect(RECT* pSourceRect);
    HRESULT CheckTargetRect(RECT* pTargetRect);
    // Bytes for a BITMAPINFOHEADER and the pixels of the source rectangle.
    HRESULT GetImageSize(VIDEOINFOHEADER* pVideoInfo, LONG* pBufferSize, RECT* pSourceRect);
    // Writes the header and the source rectangle's pixels (bottom-up, as a
    // DIB) into pVideoImage; E_OUTOFMEMORY when *pBufferSize is too small.
    HRESULT CopyImage(IMediaSample* pMediaSample, VIDEOINFOHEADER* pVideoInfo, LONG* pBufferSize,
                      BYTE* pVideoImage);

    // IBasicVideo.
    STDMETHODIMP get_AvgTimePerFrame(REFTIME* pAvgTimePerFrame) override;
    STDMETHODIMP get_BitRate(LONG* pBitRate) override;
    STDMETHODIMP get_BitErrorRate(LONG* pBitErrorRate) override;
    STDMETHODIMP get_VideoWidth(LONG* pVideoWidth) override;
    STDMETHODIMP get_VideoHeight(LONG* pVideoHeight) override;
    STDMETHODIMP put_SourceLeft(LONG SourceLeft) override;
    STDMETHODIMP get_SourceLeft(LONG* pSourceLeft) override;
    STDMETHODIMP put_SourceWidth(LONG SourceWidth) override;
    STDMETHODIMP get_SourceWidth(LONG* pSourceWidth) override;
    STDMETHODIMP put_SourceTop(LONG SourceTop) override;
    STDMETHODIMP get_SourceTop(LONG* pSourceTop) override;
    STDMETHODIMP put_SourceHeight(LONG SourceHeight) override;
    STDMETHODIMP get_SourceHeight(LONG* pSourceHeight) override;
    STDMETHODIMP put_DestinationLeft(LONG DestinationLeft) override;
    STDMETHODIMP get_DestinationLeft(LONG* pDestinationLeft) override;
    STDMETHODIMP put_DestinationWidth(LONG DestinationWidth) override;
    STDMETHODIMP get_DestinationWidth(LONG* pDestinationWidth) override;
    STDMETHODIMP put_DestinationTop(LONG DestinationTop) override;
    STDMETHODIMP get_DestinationTop(LONG* pDestinationTop) override;
    STDMETHODIMP put_DestinationHeight(LONG DestinationHeight) override;
    STDMETHODIMP get_DestinationHeight(LONG* pDestinationHeight) override;
    STDMETHODIMP SetSourcePosition(LONG Left, LONG Top, LONG Width, LONG Height) override;
    STDMETHODIMP GetSourcePosition(LONG* pLeft, LONG* pTop, LONG* pWidth, LONG* pHeight) override;
    STDMETHODIMP SetDefaultSourcePosition() override;
    STDMETHODIMP SetDestinationPosition(LONG Left, LONG Top, LONG Width, LONG Height) override;
    STDMETHODIMP GetDestinationPosition(LONG* pLeft, LONG* pTop, LONG* pWidth,
                                        LONG* pHeight) override;
    STDMETHODIMP SetDefaultDestinationPosition() override;
    STDMETHODIMP GetVideoSize(LONG* pWidth, LONG* pHeight) override;
    // Only true-colour video is accepted: there is never a palette.
    STDMETHODIMP GetVideoPaletteEntries(LONG StartIndex, LONG Entries, LONG* pRetrieved,
                                        LONG* pPalette) override;
    // With pDIBImage null, the size the image needs; otherwise the image,
    // while paused (VFW_E_NOT_PAUSED otherwise).
    STDMETHODIMP GetCurrentImage(LONG* pBufferSize, LONG* pDIBImage) override;
    STDMETHODIMP IsUsingDefaultSource() override;
    STDMETHODIMP IsUsingDefaultDestination() override;

protected:
    HRESULT CheckConnected();
    // The source (or target) rectangle, once connected.
    HRESULT ReadRect(BOOL bSource, RECT* pRect);
    // Reads the rectangle, lets edit change it, checks and stores it.
    template <class Edit> HRESULT ChangeRect(BOOL bSource, Edit edit);

    CBaseFilter* m_pFilter;
    CCritSec* m_pInterfaceLock;
    CBasePin* m_pPin;
};
