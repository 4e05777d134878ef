/*
 * Implements the one-pin sink: its input accepts only RGB24/RGB32 video described by a
 * VIDEOINFOHEADER, counts each sample it takes and passes chosen ones, with layout and start time,
 * to the visitor on the streaming thread. layoutOf vets proposed types and again gives the
 * connected type's layout per sample.
 */
#include "frame_sink.h"

#include <cstdlib>
#include <limits>

namespace graphrun {

namespace {

// A layout of RGB24/RGB32 in a VIDEOINFOHEADER; false for anything else.
bool layoutOf(const AM_MEDIA_TYPE& type, FrameView* view) {
    const bool rgb24 = IsEqualGUID(type.subtype, MEDIASUBTYPE_RGB24);
    const bool rgb32 = IsEqualGUID(type.subtype, MEDIASUBTYPE_RGB32);
    if (!IsEqualGUID(type.majortype, MEDIATYPE_Video) || (!rgb24 && !rgb32) ||
        !IsEqualGUID(type.formattype, FORMAT_VideoInfo) || !type.pbFormat ||
        type.cbFormat < sizeof(VIDEOINFOHEADER))
        return false;
    const BITMAPINFOHEADER& header =
        reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biBitCount != (rgb24 ? 24 : 32))
        return false;
    // The format comes from the upstream filter: a frame no sample could hold
    // is refused before its sizes overflow.
    const int64_t bytesPerPixel = rgb24 ? 3 : 4;
    const int64_t height = std::abs(static_cast<int64_t>(header.biHeight));
    // Rows are padded to a multiple of four bytes: 641 RGB24 pixels take 1923 bytes, rounded up to
    // a stride of 1924.
    const int64_t stride = (header.biWidth * bytesPerPixel + 3) & ~int64_t{3};
    if (stride * height > std::numeric_limits<LONG>::max()) return false;
    view->width = header.biWidth;
    view->height = static_cast<int>(height);
    view->bytesPerPixel = static_cast<int>(bytesPerPixel);
    view->stride = static_cast<int>(stride);
    // A positive biHeight means the first row in memory is the bottom of the picture.
    view->bottomUp = header.biHeight > 0;
    return true;
}

} // namespace

class FrameSink::InputPin final : public CBaseInputPin {
public:
    InputPin(FrameSink* sink, HRESULT* phr)
        : CBaseInputPin(NAME("graphrun sink input"), sink, &sink->lock_, phr, L"Input"),
          sink_(sink) {}

    HRESULT CheckMediaType(const CMediaType* type) override {
        FrameView view{};
        return layoutOf(*type, &view) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    STDMETHODIMP Receive(IMediaSample* sample) override {
        // When the base class answers anything but S_OK, that answer is passed back and the sample
        // is not counted.
        HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr != S_OK) return hr;
        // Numbering starts at 1 and every accepted sample counts, chosen or not, so frames() is
        // the total reaching the sink.
        const long number = ++sink_->frames_;
        if (!sink_->visit_ || (!sink_->everyFrame_ && !sink_->wanted_.count(number))) return S_OK;
        FrameView view{};
        BYTE* bits = nullptr;
        // A sample shorter than the whole frame is not handed on, but still counts as a frame.
        if (!layoutOf(m_mt, &view) || FAILED(sample->GetPointer(&bits)) ||
            sample->GetActualDataLength() < int64_t{view.stride} * view.height)
            return S_OK;
        view.bits = bits;
        REFERENCE_TIME start = 0, stop = 0;
        sample->GetTime(&start, &stop);
        sink_->visit_(number, view, start);
        return S_OK;
    }

    STDMETHODIMP EndOfStream() override {
        sink_->ended_ = true;
        sink_->NotifyEvent(EC_COMPLETE, S_OK,
                           reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(sink_)));
        return S_OK;
    }

private:
    FrameSink* sink_;
};

FrameSink::FrameSink(std::set<long> wanted, bool everyFrame, Visitor visit, HRESULT* phr)
    : CBaseFilter(NAME("graphrun sink"), nullptr, &lock_, GUID_NULL, phr),
      input_(new InputPin(this, phr)), wanted_(std::move(wanted)), everyFrame_(everyFrame),
      visit_(std::move(visit)) {}

FrameSink::~FrameSink() {
    delete input_;
}

CBasePin* FrameSink::GetPin(int n) {
    return n == 0 ? input_ : nullptr;
}

} // namespace graphrun
