// Windows and drawing for filters that render video themselves:
//
//   CBaseWindow      a window with a thread and message loop of its own
//   CDrawImage       draws a sample's picture into that window
//   CImageAllocator  samples whose memory is a DIB section (CImageSample),
//                    so drawing is a blit rather than a conversion
//   CImagePalette    palette handling for palettised types
//   CImageDisplay    what the display shows, and which video types suit it
//
// The display here is always 32-bit true colour; the drawing layer draws
// 24- and 32-bit RGB bitmaps. Palettised and 16-bit types are recognised and
// refused with VFW_E_TYPE_NOT_ACCEPTED (see docs/sdk.md).
#pragma once
#include "baseclasses/allocator.h"
#include "baseclasses/amfilter.h"
#include "baseclasses/mtype.h"
#include "amvideo.h"

#include <thread>

// Palettes have no handles of their own on a true-colour display; the type
// exists so that sources passing them compile.
typedef struct HPALETTE__* HPALETTE;

// A message the window thread sends itself: the base window's own requests
// (activate, destroy) travel as this with a code in wParam.
#define KV_BASEWINDOW_REQUEST (WM_USER + 0x3F0)

class CBaseWindow {
public:
    // bDoGetDC: keep a DC on the window (GetWindowHDC) and a memory DC
    // compatible with it (GetMemoryHDC). bPostQuitMessage: a closed window
    // ends the thread's loop as well as hiding.
    CBaseWindow(BOOL bDoGetDC = TRUE, bool bPostQuitMessage = false);
    virtual ~CBaseWindow();

    // Starts the window thread and creates the window on it; the caller waits
    // until it exists. S_OK when it already did.
    virtual HRESULT PrepareWindow();
    // Destroys the window on its own thread and ends that thread. Callable
    // from any thread, the window's own included, and more than once.
    virtual HRESULT DoneWithWindow();
    virtual HRESULT ActivateWindow();
    virtual HRESULT InactivateWindow();
    virtual HRESULT ShowWindow(LONG ShowCmd);
    virtual HRESULT DoShowWindow(LONG ShowCmd);
    virtual void DoSetWindowForeground(BOOL bFocus);
    virtual HRESULT CompleteConnect();
    // Asks for a repaint (WM_PAINT on the window thread).
    virtual void PaintWindow(BOOL bErase);
    // Palettes: kept, never realised (the display is true colour).
    virtual HRESULT SetPalette(HPALETTE hPalette);
    HRESULT SetPalette();
    // Inline, so palette code that never makes a window needs no window library.
    void UnsetPalette() {
        CAutoLock lock(&m_PaletteLock);
        m_hPalette = NULL;
    }
    virtual HRESULT DoRealisePalette(BOOL bForceBackground = FALSE);
    void LockPaletteLock() { m_PaletteLock.Lock(); }
    void UnlockPaletteLock() { m_PaletteLock.Unlock(); }

    // The window's class name and styles: the derived class must say.
    virtual LPTSTR GetClassWindowStyles(DWORD* pClassStyles, DWORD* pWindowStyles,
                                        DWORD* pWindowStylesEx) = 0;
    // The window procedure's body, on the window thread. The default sizes
    // (OnSize), closes (OnClose) and leaves the rest to DefWindowProc.
    virtual LRESULT OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // TRUE: the message was handled before OnReceiveMessage saw it.
    virtual BOOL PossiblyEatMessage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
    virtual BOOL OnSize(LONG Width, LONG Height);
    // Hides the window (and, with bPostQuitMessage, ends the loop).
    virtual BOOL OnClose();
    virtual RECT GetDefaultRect();

    HWND GetWindowHWND() { return m_hwnd; }
    HDC GetWindowHDC() { return m_hdc; }
    HDC GetMemoryHDC() { return m_MemoryDC; }
    LONG GetWindowWidth() { return m_Width; }
    LONG GetWindowHeight() { return m_Height; }
    // Sends a message to the window and waits for its answer.
    LRESULT SendToWindow(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // TRUE on the window's own thread.
    BOOL OnWindowThread();

    static LRESULT CALLBACK WndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

protected:
    // On the window thread, right after creation / right before destruction.
    virtual HRESULT InitialiseWindow(HWND hwnd);
    virtual HRESULT UninitialiseWindow();

    HINSTANCE m_hInstance;
    HWND m_hwnd;
    HDC m_hdc;
    HDC m_MemoryDC;
    LONG m_Width, m_Height;
    BOOL m_bActivated;
    LPTSTR m_pClassName;
    DWORD m_ClassStyles, m_WindowStyles, m_WindowStylesEx;
    HPALETTE m_hPalette;
    BOOL m_bDoGetDC;
    bool m_bDoPostToDestroy;
    CCritSec m_WindowLock; // creation and destruction
    CCritSec m_PaletteLock;

private:
    enum Request { RequestDestroy = 1 };
    void WindowThread(HANDLE created, HRESULT* phr);
    HRESULT CreateOnThisThread();
    void DestroyOnThisThread();

    std::thread m_thread;
    DWORD m_dwThreadId;
};

// What a DIB section sample carries.
typedef struct tagDIBDATA {
    LONG PaletteVersion;
    DIBSECTION DibSection;
    HBITMAP hBitmap;
    HANDLE hMapping;
    BYTE* pBase;
} DIBDATA;

// A media sample whose buffer is the pixels of a DIB section.
class CImageSample : public CMediaSample {
public:
    CImageSample(CBaseAllocator* pAllocator, LPCTSTR pName, HRESULT* phr, LPBYTE pBuffer,
                 LONG length);
    void SetDIBData(DIBDATA* pDibData);
    DIBDATA* GetDIBData();

protected:
    friend class CImageAllocator; // keeps its free samples in a list
    DIBDATA m_DibData;
    BOOL m_bInit; // m_DibData has been set
};

// Samples over DIB sections, sized for the connected video type. Its
// reference count is the filter's: it lives inside the renderer.
class CImageAllocator : public CBaseAllocator {
public:
    CImageAllocator(CBaseFilter* pFilter, LPCTSTR pName, HRESULT* phr);
    ~CImageAllocator();

    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;
    // The buffers must hold a whole image of the type; no prefix, no
    // alignment beyond a bitmap's own.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                               ALLOCATOR_PROPERTIES* pActual) override;
    // The type the samples' bitmaps take their format from.
    void NotifyMediaType(CMediaType* pMediaType);

protected:
    HRESULT Alloc() override;
    void Free() override;
    virtual HRESULT CheckSizes(ALLOCATOR_PROPERTIES* pRequest);
    HRESULT CreateDIB(LONG InSize, DIBDATA& DibData);
    virtual CImageSample* CreateImageSample(LPBYTE pData, LONG Length);

    CBaseFilter* m_pFilter;
    CMediaType* m_pMediaType;
};

// Draws samples into a CBaseWindow's DC: samples from a CImageAllocator by
// selecting their bitmap and blitting (FastRender), others with
// StretchDIBits from the media type's header (SlowRender). The source
// rectangle is in video pixels, the target in window pixels; unequal sizes
// stretch.
class CDrawImage {
public:
    explicit CDrawImage(CBaseWindow* pBaseWindow);
    virtual ~CDrawImage() {}

    // Takes the window's DCs; call after PrepareWindow.
    void SetDrawContext();
    void SetTargetRect(RECT* pTargetRect);
    void GetTargetRect(RECT* pTargetRect);
    void SetSourceRect(RECT* pSourceRect);
    void GetSourceRect(RECT* pSourceRect);
    // The source rectangle as the DIB sees it (rows counted from the bottom
    // for a bottom-up bitmap).
    virtual RECT ScaleSourceRect(const RECT* pSource);
    void NotifyMediaType(CMediaType* pMediaType);
    void NotifyAllocator(BOOL bUsingImageAllocator);
    BOOL UsingImageAllocator() { return m_bUsingImageAllocator; }
    void IncrementPaletteVersion() { m_PaletteVersion++; }
    void ResetPaletteVersion() { m_PaletteVersion = 0; }
    LONG GetPaletteVersion() { return m_PaletteVersion; }
    void NotifyStartDraw() { m_pBaseWindow->LockPaletteLock(); }
    void NotifyEndDraw() { m_pBaseWindow->UnlockPaletteLock(); }

    // Draws into the window. FALSE when the sample cannot be drawn.
    BOOL DrawImage(IMediaSample* pMediaSample);
    // Draws into another DC (a memory DC, say) with explicit rectangles.
    BOOL DrawVideoImageHere(HDC hdc, IMediaSample* pMediaSample, LPRECT lprcSrc, LPRECT lprcDst);

protected:
    BOOL FastRender(IMediaSample* pMediaSample);
    BOOL SlowRender(IMediaSample* pMediaSample);
    void SetStretchMode();
    BITMAPINFOHEADER* Header();

    CBaseWindow* m_pBaseWindow;
    HDC m_hdc;
    HDC m_MemoryDC;
    RECT m_TargetRect;
    RECT m_SourceRect;
    BOOL m_bStretch;
    BOOL m_bUsingImageAllocator;
    CMediaType* m_pMediaType;
    LONG m_PaletteVersion;
};

// Palettes for palettised video types. The display is true colour, so a
// palette is never needed and palettised types are refused.
class CImagePalette {
public:
    CImagePalette(CBaseFilter* pBaseFilter, CBaseWindow* pBaseWindow, CDrawImage* pDrawImage);
    virtual ~CImagePalette() {}

    // NOERROR for a true-colour type (nothing to do); VFW_E_NO_PALETTE_AVAILABLE
    // for a palettised one.
    HRESULT PreparePalette(const CMediaType* pmtNew, const CMediaType* pmtOld, LPSTR szDevice);
    // Copies the colour table of a palettised VIDEOINFO (S_FALSE when the
    // source has none).
    HRESULT CopyPalette(const CMediaType* pSrc, CMediaType* pDest);
    HRESULT RemovePalette();

protected:
    CBaseWindow* m_pBaseWindow;
    CBaseFilter* m_pFilter;
    CDrawImage* m_pDrawImage;
};

// The display's format and the video types that suit it.
class CImageDisplay : public CCritSec {
public:
    CImageDisplay();

    // Reads the display's format again (after a display change).
    HRESULT RefreshDisplayType(LPSTR szDeviceName);
    const VIDEOINFO* GetDisplayFormat() { return &m_Display; }
    BOOL IsPalettised() { return m_Display.bmiHeader.biBitCount == 8; }
    WORD GetDisplayDepth() { return m_Display.bmiHeader.biBitCount; }

    // NOERROR when the type is uncompressed video this display draws:
    // MEDIATYPE_Video, an RGB24 or RGB32 subtype matching the header, a
    // FORMAT_VideoInfo block that is complete and a valid header.
    HRESULT CheckMediaType(const CMediaType* pmtIn);
    HRESULT CheckVideoType(const VIDEOINFO* pInput);
    // Fills in biSizeImage, biClrUsed and the rectangles a sender may leave 0.
    HRESULT UpdateFormat(VIDEOINFO* pVideoInfo);

    // Header checks shared by the above: sizes, planes, depth, compression.
    static BOOL CheckHeaderValidity(const VIDEOINFO* pInput);
    // A palettised header's colour count is within the palette.
    static BOOL CheckPaletteHeader(const VIDEOINFO* pInput);
    // Masks that are contiguous, non-empty and do not overlap.
    static BOOL CheckBitFields(const VIDEOINFO* pInput);
    // The RGB masks of a header: its own for BI_BITFIELDS, the default
    // ones of its depth otherwise; NULL for palettised depths.
    static const DWORD* GetBitMasks(const VIDEOINFO* pVideoInfo);
    static DWORD CountSetBits(DWORD Field);
    static DWORD CountPrefixBits(DWORD Field);

protected:
    VIDEOINFO m_Display;
};

// Rectangle sizes (the bitmap helpers are amvideo.h's).
#define WIDTH(x) ((*(x)).right - (*(x)).left)
#define HEIGHT(x) ((*(x)).bottom - (*(x)).top)
