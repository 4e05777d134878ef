// CBaseControlVideo: IBasicVideo over the renderer's rectangles.
#include "streams.h"
#include "baseclasses/winctrl.h"

#include <cstring>

CBaseControlVideo::CBaseControlVideo(CBaseFilter* pFilter, CCritSec* pInterfaceLock, LPCTSTR pName,
                                     LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseBasicVideo(pName, pUnk, phr), m_pFilter(pFilter), m_pInterfaceLock(pInterfaceLock),
      m_pPin(NULL) {}

// Being connected means m_pPin is set and reports a connection. Every rectangle and format query
// is refused with VFW_E_NOT_CONNECTED until then.
HRESULT CBaseControlVideo::CheckConnected() {
    return m_pPin && m_pPin->IsConnected() ? NOERROR : VFW_E_NOT_CONNECTED;
}

// A source rectangle must be non-empty and lie inside the native video size. For a 320x240 video,
// {0,0,320,240} passes, while {0,0,321,240} and {10,0,10,240} get E_INVALIDARG. A failure to read
// the video size is passed through.
HRESULT CBaseControlVideo::CheckSourceRect(RECT* pSourceRect) {
    CheckPointer(pSourceRect, E_POINTER);
    LONG width, height;
    HRESULT hr = GetVideoSize(&width, &height);
    if (FAILED(hr)) return hr;
    const RECT& rc = *pSourceRect;
    if (rc.left < 0 || rc.top < 0 || rc.right <= rc.left || rc.bottom <= rc.top ||
        rc.right > width || rc.bottom > height)
        return E_INVALIDARG;
    return NOERROR;
}

// A target rectangle only needs a positive width and height; it may sit at any offset, negative
// ones included.
HRESULT CBaseControlVideo::CheckTargetRect(RECT* pTargetRect) {
    CheckPointer(pTargetRect, E_POINTER);
    if (WIDTH(pTargetRect) <= 0 || HEIGHT(pTargetRect) <= 0) return E_INVALIDARG;
    return NOERROR;
}

// The shared read path for the getters: it takes the lock, checks the connection, then reads the
// chosen rectangle.
HRESULT CBaseControlVideo::ReadRect(BOOL bSource, RECT* pRect) {
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    return bSource ? GetSourceRect(pRect) : GetTargetRect(pRect);
}

// Reads, edits, validates, then writes. The edit changes a local copy, so a rejected value leaves
// the stored rectangle untouched. ReadRect takes m_pInterfaceLock again while it is held here,
// which relies on the lock being re-entrant on the same thread. OnUpdateRectangles runs only after
// a successful set.
template <class Edit> HRESULT CBaseControlVideo::ChangeRect(BOOL bSource, Edit edit) {
    CAutoLock lock(m_pInterfaceLock);
    RECT rc;
    HRESULT hr = ReadRect(bSource, &rc);
    if (FAILED(hr)) return hr;
    edit(rc);
    hr = bSource ? CheckSourceRect(&rc) : CheckTargetRect(&rc);
    if (FAILED(hr)) return hr;
    hr = bSource ? SetSourceRect(&rc) : SetTargetRect(&rc);
    if (FAILED(hr)) return hr;
    return OnUpdateRectangles();
}

// Left and top move the rectangle; width and height resize it.
static void MoveLeft(RECT& rc, LONG v) {
    // The width is taken before left moves, so the size is kept: {10,0,110,50} moved to left 30
    // becomes {30,0,130,50}.
    rc.right = v + WIDTH(&rc);
    rc.left = v;
}
static void MoveTop(RECT& rc, LONG v) {
    rc.bottom = v + HEIGHT(&rc);
    rc.top = v;
}

// Writes to out only when the read succeeded, so on failure the caller's variable keeps its value.
static HRESULT Part(HRESULT hr, LONG* out, LONG value) {
    if (SUCCEEDED(hr)) *out = value;
    return hr;
}

// Each use defines a put_/get_ pair. The width and height setters keep left and top and move the
// far edge; for example, SourceWidth 100 with left 20 gives right 120, which is then checked
// against the video size.
#define KV_RECT_PROPERTY(Name, source, setter, getter)                                             \
    STDMETHODIMP CBaseControlVideo::put_##Name(LONG v) {                                           \
        return ChangeRect(source, [v](RECT& rc) { setter; });                                      \
    }                                                                                              \
    STDMETHODIMP CBaseControlVideo::get_##Name(LONG* p) {                                          \
        CheckPointer(p, E_POINTER);                                                                \
        RECT rc;                                                                                   \
        HRESULT hr = ReadRect(source, &rc);                                                        \
        return Part(hr, p, getter);                                                                \
    }

KV_RECT_PROPERTY(SourceLeft, TRUE, MoveLeft(rc, v), rc.left)
KV_RECT_PROPERTY(SourceTop, TRUE, MoveTop(rc, v), rc.top)
KV_RECT_PROPERTY(SourceWidth, TRUE, rc.right = rc.left + v, WIDTH(&rc))
KV_RECT_PROPERTY(SourceHeight, TRUE, rc.bottom = rc.top + v, HEIGHT(&rc))
KV_RECT_PROPERTY(DestinationLeft, FALSE, MoveLeft(rc, v), rc.left)
KV_RECT_PROPERTY(DestinationTop, FALSE, MoveTop(rc, v), rc.top)
KV_RECT_PROPERTY(DestinationWidth, FALSE, rc.right = rc.left + v, WIDTH(&rc))
KV_RECT_PROPERTY(DestinationHeight, FALSE, rc.bottom = rc.top + v, HEIGHT(&rc))
#undef KV_RECT_PROPERTY

static HRESULT Position(HRESULT hr, const RECT& rc, LONG* l, LONG* t, LONG* w, LONG* h) {
    // On failure none of the outputs are written.
    if (FAILED(hr)) return hr;
    *l = rc.left;
    *t = rc.top;
    *w = WIDTH(&rc);
    *h = HEIGHT(&rc);
    return NOERROR;
}

STDMETHODIMP CBaseControlVideo::SetSourcePosition(LONG Left, LONG Top, LONG Width, LONG Height) {
    // Replaces the whole rectangle from the origin and size, then validates it like any single
    // edit, so a width or height of 0 is rejected.
    return ChangeRect(TRUE, [=](RECT& rc) { SetRect(&rc, Left, Top, Left + Width, Top + Height); });
}

STDMETHODIMP CBaseControlVideo::GetSourcePosition(LONG* pLeft, LONG* pTop, LONG* pWidth,
                                                  LONG* pHeight) {
    if (!pLeft || !pTop || !pWidth || !pHeight) return E_POINTER;
    RECT rc;
    return Position(ReadRect(TRUE, &rc), rc, pLeft, pTop, pWidth, pHeight);
}

STDMETHODIMP CBaseControlVideo::SetDestinationPosition(LONG Left, LONG Top, LONG Width,
                                                       LONG Height) {
    return ChangeRect(FALSE,
                      [=](RECT& rc) { SetRect(&rc, Left, Top, Left + Width, Top + Height); });
}

STDMETHODIMP CBaseControlVideo::GetDestinationPosition(LONG* pLeft, LONG* pTop, LONG* pWidth,
                                                       LONG* pHeight) {
    if (!pLeft || !pTop || !pWidth || !pHeight) return E_POINTER;
    RECT rc;
    return Position(ReadRect(FALSE, &rc), rc, pLeft, pTop, pWidth, pHeight);
}

// The default is applied, and the change announced, only if the connection check passes.
// OnUpdateRectangles runs only when the reset succeeds.
STDMETHODIMP CBaseControlVideo::SetDefaultSourcePosition() {
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (SUCCEEDED(hr)) hr = SetDefaultSourceRect();
    return SUCCEEDED(hr) ? OnUpdateRectangles() : hr;
}

STDMETHODIMP CBaseControlVideo::SetDefaultDestinationPosition() {
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (SUCCEEDED(hr)) hr = SetDefaultTargetRect();
    return SUCCEEDED(hr) ? OnUpdateRectangles() : hr;
}

// Passes IsDefaultSourceRect's result through unchanged, so the caller sees whichever success code
// that method chooses.
STDMETHODIMP CBaseControlVideo::IsUsingDefaultSource() {
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    return FAILED(hr) ? hr : IsDefaultSourceRect();
}

STDMETHODIMP CBaseControlVideo::IsUsingDefaultDestination() {
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    return FAILED(hr) ? hr : IsDefaultTargetRect();
}

// The format's figures, once connected.
#define KV_FORMAT_FIGURE(Method, Type, value)                                                      \
    STDMETHODIMP CBaseControlVideo::Method(Type* p) {                                              \
        CheckPointer(p, E_POINTER);                                                                \
        CAutoLock lock(m_pInterfaceLock);                                                          \
        HRESULT hr = CheckConnected();                                                             \
        if (FAILED(hr)) return hr;                                                                 \
        const VIDEOINFOHEADER* vih = GetVideoFormat();                                             \
        if (!vih) return VFW_E_NOT_CONNECTED;                                                      \
        *p = value;                                                                                \
        return NOERROR;                                                                            \
    }

// AvgTimePerFrame is in 100 ns units, so dividing by 1e7 gives seconds; 333,333 gives about
// 0.0333. The height is reported as a magnitude because top-down formats store a negative
// biHeight.
KV_FORMAT_FIGURE(get_AvgTimePerFrame, REFTIME, vih->AvgTimePerFrame / 1e7)
KV_FORMAT_FIGURE(get_BitRate, LONG, (LONG)vih->dwBitRate)
KV_FORMAT_FIGURE(get_BitErrorRate, LONG, (LONG)vih->dwBitErrorRate)
KV_FORMAT_FIGURE(get_VideoWidth, LONG, vih->bmiHeader.biWidth)
KV_FORMAT_FIGURE(get_VideoHeight, LONG,
                 vih->bmiHeader.biHeight < 0 ? -vih->bmiHeader.biHeight : vih->bmiHeader.biHeight)
#undef KV_FORMAT_FIGURE

STDMETHODIMP CBaseControlVideo::GetVideoSize(LONG* pWidth, LONG* pHeight) {
    // get_VideoWidth and get_VideoHeight each take the lock and check the connection themselves.
    // Height is asked for only if width succeeded. CheckSourceRect reaches this while ChangeRect
    // already holds the lock.
    CheckPointer(pWidth, E_POINTER);
    CheckPointer(pHeight, E_POINTER);
    HRESULT hr = get_VideoWidth(pWidth);
    return FAILED(hr) ? hr : get_VideoHeight(pHeight);
}

// The first-entry and count arguments are ignored. Past the pointer checks, *pRetrieved is set to
// 0 on every outcome, and a connected renderer always answers VFW_E_NO_PALETTE_AVAILABLE.
STDMETHODIMP CBaseControlVideo::GetVideoPaletteEntries(LONG, LONG, LONG* pRetrieved,
                                                       LONG* pPalette) {
    CheckPointer(pRetrieved, E_POINTER);
    CheckPointer(pPalette, E_POINTER);
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    *pRetrieved = 0;
    return FAILED(hr) ? hr : VFW_E_NO_PALETTE_AVAILABLE;
}

// The size needed is the header plus the DIB bits at the source rectangle's size, with the bit
// count kept from the format. For example, 320x240 at 24 bits gives rows of 960 bytes, 230,400
// bytes of bits, plus 40 bytes of header, for 230,440.
HRESULT CBaseControlVideo::GetImageSize(VIDEOINFOHEADER* pVideoInfo, LONG* pBufferSize,
                                        RECT* pSourceRect) {
    CheckPointer(pVideoInfo, E_POINTER);
    CheckPointer(pBufferSize, E_POINTER);
    CheckPointer(pSourceRect, E_POINTER);
    BITMAPINFOHEADER bih = pVideoInfo->bmiHeader;
    bih.biWidth = WIDTH(pSourceRect);
    bih.biHeight = HEIGHT(pSourceRect);
    *pBufferSize = (LONG)(sizeof(BITMAPINFOHEADER) + DIBSIZE(bih));
    return NOERROR;
}

HRESULT CBaseControlVideo::CopyImage(IMediaSample* pMediaSample, VIDEOINFOHEADER* pVideoInfo,
                                     LONG* pBufferSize, BYTE* pVideoImage) {
    CheckPointer(pMediaSample, E_POINTER);
    CheckPointer(pVideoImage, E_POINTER);
    RECT src;
    HRESULT hr = GetSourceRect(&src);
    if (SUCCEEDED(hr)) hr = CheckSourceRect(&src);
    LONG needed = 0;
    // The rectangle is revalidated and the size computed before anything is written. A buffer
    // smaller than needed gets E_OUTOFMEMORY, and *pBufferSize keeps its value.
    if (SUCCEEDED(hr)) hr = GetImageSize(pVideoInfo, &needed, &src);
    if (FAILED(hr)) return hr;
    if (*pBufferSize < needed) return E_OUTOFMEMORY;
    const BITMAPINFOHEADER& in = pVideoInfo->bmiHeader;
    BYTE* bits = NULL;
    // The sample must hold at least a full frame of the input format, since rows are read at
    // offsets anywhere within it.
    if (FAILED(pMediaSample->GetPointer(&bits)) ||
        pMediaSample->GetActualDataLength() < (LONG)DIBSIZE(in))
        return E_FAIL;
    // The copy is a bottom-up DIB of the source rectangle.
    BITMAPINFOHEADER out = in;
    // The output header describes an uncompressed picture of the rectangle's size with no colour
    // table, and biSizeImage is recomputed to match.
    out.biSize = sizeof(BITMAPINFOHEADER);
    out.biWidth = WIDTH(&src);
    out.biHeight = HEIGHT(&src);
    out.biCompression = BI_RGB;
    out.biClrUsed = out.biClrImportant = 0;
    out.biSizeImage = DIBSIZE(out);
    std::memcpy(pVideoImage, &out, sizeof(out));
    BYTE* dest = pVideoImage + sizeof(out);
    // The strides differ because input rows span the whole picture while output rows span only the
    // rectangle's width; each is rounded up to a DWORD.
    const LONG inStride = (LONG)DIBWIDTHBYTES(in), outStride = (LONG)DIBWIDTHBYTES(out);
    const LONG bytesPerPixel = in.biBitCount / 8;
    const LONG height = in.biHeight < 0 ? -in.biHeight : in.biHeight;
    for (LONG row = 0; row < out.biHeight; row++) {
        // Output row 0 is the bottom of the rectangle.
        const LONG y = src.bottom - 1 - row; // from the top of the picture
        // A bottom-up input (positive biHeight) stores the last picture row first, so picture row
        // y is at memory row height-1-y; a top-down input stores it at y. With src.bottom 240 and
        // height 240, output row 0 takes y=239, which is memory row 0 when bottom-up.
        const LONG memoryRow = in.biHeight < 0 ? y : height - 1 - y;
        std::memcpy(dest + row * outStride, bits + memoryRow * inStride + src.left * bytesPerPixel,
                    (size_t)(out.biWidth * bytesPerPixel));
    }
    *pBufferSize = needed;
    return NOERROR;
}

// A null pDIBImage is a size query: it returns the size for the current source rectangle and does
// not need the filter to be paused. Otherwise the filter must be paused, and GetStaticImage fills
// the buffer. GetState is asked with a zero wait, and its return value is not checked.
STDMETHODIMP CBaseControlVideo::GetCurrentImage(LONG* pBufferSize, LONG* pDIBImage) {
    CheckPointer(pBufferSize, E_POINTER);
    CAutoLock lock(m_pInterfaceLock);
    HRESULT hr = CheckConnected();
    if (FAILED(hr)) return hr;
    if (!pDIBImage) {
        RECT src;
        hr = GetSourceRect(&src);
        VIDEOINFOHEADER* vih = GetVideoFormat();
        if (FAILED(hr) || !vih) return FAILED(hr) ? hr : VFW_E_NOT_CONNECTED;
        return GetImageSize(vih, pBufferSize, &src);
    }
    FILTER_STATE state;
    m_pFilter->GetState(0, &state);
    if (state != State_Paused) return VFW_E_NOT_PAUSED;
    return GetStaticImage(pBufferSize, pDIBImage);
}
