// A push source of video: a moving test picture (sdkfilters_ids.h says
// exactly what each frame holds) as bottom-up RGB24, 25 frames a second,
// each stamped with its time; then end of stream. A colour gradient shows
// which way round and in which byte order a picture arrives; the bar shows
// that frames move on and in order.
#include <initguid.h>
#include <streams.h>

#include "source_filter.h"
#include "sdkfilters_ids.h"

namespace {

// 25 frames a second: UNITS is one second in 100 ns steps, so each frame lasts 400,000 units (40
// ms). It is both the advertised AvgTimePerFrame and the length of each frame's time stamp.
constexpr REFERENCE_TIME kFrameTime = UNITS / 25;

// The stream that CSingleStreamSource builds. It reads FilterName and FilterClass to name the
// filter, and CSourceStream's thread calls FillBuffer over and over until it returns S_FALSE.
class CTestPictureStream : public CSourceStream {
public:
    static constexpr LPCTSTR FilterName = NAME("Example test picture");
    static const CLSID& FilterClass() { return CLSID_SdkExampleTestPicture; }

    CTestPictureStream(CSource* pFilter, HRESULT* phr)
        : CSourceStream(NAME("Example test picture stream"), phr, pFilter, L"Output") {}

    // Offers a single type, and the pin's connected type m_mt keeps it. A positive biHeight means
    // bottom-up, and DIBSIZE gives the 4-byte-aligned row stride times the height. Empty rcSource
    // and rcTarget mean the whole picture. The sample size set here is what DecideBufferSize and
    // FillBuffer read back.
    HRESULT GetMediaType(CMediaType* pmt) override {
        auto* vih = (VIDEOINFOHEADER*)pmt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER));
        if (!vih) return E_OUTOFMEMORY;
        ZeroMemory(vih, sizeof(VIDEOINFOHEADER));
        vih->AvgTimePerFrame = kFrameTime;
        BITMAPINFOHEADER& bmi = vih->bmiHeader;
        bmi.biSize = sizeof(BITMAPINFOHEADER);
        bmi.biWidth = PictureWidth;
        bmi.biHeight = PictureHeight; // bottom-up
        bmi.biPlanes = 1;
        bmi.biBitCount = 24;
        bmi.biCompression = BI_RGB;
        bmi.biSizeImage = DIBSIZE(bmi);
        SetRectEmpty(&vih->rcSource);
        SetRectEmpty(&vih->rcTarget);
        pmt->SetType(&MEDIATYPE_Video);
        pmt->SetSubtype(&MEDIASUBTYPE_RGB24);
        pmt->SetFormatType(&FORMAT_VideoInfo);
        pmt->SetTemporalCompression(FALSE);
        pmt->SetSampleSize(bmi.biSizeImage);
        return S_OK;
    }

    // At least two buffers, each holding one whole frame. SetBuffers fails the connection when the
    // allocator's buffers come out smaller.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override {
        return SetBuffers(pAlloc, pRequest, 2, (LONG)m_mt.GetSampleSize());
    }

    // Each run starts again at frame 0, in a new segment from time 0 at normal rate, so the stamps
    // below count from the run's start.
    HRESULT OnThreadStartPlay() override {
        m_next = 0;
        return DeliverNewSegment(0, MAX_TIME, 1.0);
    }

    // Returns S_FALSE once PictureFrames frames have gone out, which CSourceStream takes as the
    // end of the stream.
    HRESULT FillBuffer(IMediaSample* pSample) override {
        if (m_next >= PictureFrames) return S_FALSE;
        BYTE* data = NULL;
        HRESULT hr = pSample->GetPointer(&data);
        if (FAILED(hr)) return hr;
        const LONG size = (LONG)m_mt.GetSampleSize();
        // A buffer too small for a frame is refused rather than drawn past its end.
        if (pSample->GetSize() < size) return E_UNEXPECTED;
        Draw(data);
        pSample->SetActualDataLength(size);
        // For frame 3, start = 1,200,000 and stop = 1,600,000, that is 0.12 s to 0.16 s.
        REFERENCE_TIME start = m_next * kFrameTime, stop = start + kFrameTime;
        pSample->SetTime(&start, &stop);
        // Every uncompressed frame is a sync point. Only a run's first frame is marked
        // discontinuous.
        pSample->SetSyncPoint(TRUE);
        pSample->SetDiscontinuity(m_next == 0);
        m_next++;
        return S_OK;
    }

private:
    // y counts from the top of the picture, and bottom-up storage puts that row PictureHeight-1-y
    // rows into the buffer. The bar moves one bar width per frame and wraps after
    // PictureWidth/PictureBarWidth frames. Bytes go in B, G, R order. Blue grows with x and green
    // with y, each wrapping modulo 256 through the BYTE cast.
    void Draw(BYTE* bits) const {
        // WIDTHBYTES rounds the row up to a multiple of 4 bytes, matching DIBSIZE in GetMediaType.
        const int stride = WIDTHBYTES(PictureWidth * 24);
        const int bar = PictureBarWidth * (m_next % (PictureWidth / PictureBarWidth));
        for (int y = 0; y < PictureHeight; y++) {
            BYTE* row = bits + (PictureHeight - 1 - y) * stride;
            for (int x = 0; x < PictureWidth; x++) {
                const bool white = x >= bar && x < bar + PictureBarWidth;
                row[3 * x + 0] = white ? 255 : (BYTE)(4 * x); // blue
                row[3 * x + 1] = white ? 255 : (BYTE)(5 * y); // green
                row[3 * x + 2] = white ? 255 : 0;             // red
            }
        }
    }

    int m_next = 0;
};

using CTestPicture = CSingleStreamSource<CTestPictureStream>;

// Registration: one output pin carrying RGB24 video. MERIT_DO_NOT_USE keeps automatic graph
// building from picking the filter.
const AMOVIESETUP_MEDIATYPE sudRgb = {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};
const AMOVIESETUP_PIN sudPin = {L"Output",   FALSE, TRUE, FALSE,  FALSE,
                                &CLSID_NULL, NULL,  1,    &sudRgb};
const AMOVIESETUP_FILTER sudPicture = {&CLSID_SdkExampleTestPicture, L"SDK Example Test Picture",
                                       MERIT_DO_NOT_USE, 1, &sudPin};

} // namespace

// The class factory looks up CLSID_SdkExampleTestPicture here, and g_cTemplates gives the table's
// length.
CFactoryTemplate g_Templates[] = {
    {L"SDK Example Test Picture", &CLSID_SdkExampleTestPicture, CTestPicture::CreateInstance, NULL,
     &sudPicture},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// Registers (TRUE) or unregisters (FALSE) every entry in g_Templates.
STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
