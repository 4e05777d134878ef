/*
 * Runs a DirectShow graph that ends in a Sample Grabber and hands its frames to Python one at a
 * time. The constructor builds the chain, reads the grabber's connected RGB24 layout and installs
 * a FrameCatcher, which copies each sample top-down into the shared FrameQueue on the streaming
 * thread. next() starts the graph on its first call; waitForFrame then pops frames with the GIL
 * released while draining graph events for completion and errors. close() runs once; it closes the
 * queue before releasing the chain so that a streaming thread blocked on a full queue can return.
 */
#include "graph_runner.h"

#include "com_scope.h"
#include "status_error.h"

#include <dshow.h>
#include <streams.h>

#include <pybind11/numpy.h>

#include <atomic>
#include <cstring>
#include <new>

namespace py = pybind11;

namespace kelvane {

namespace {

// Frames queued ahead of Python: enough to keep the graph busy while Python
// works on one, few enough to bound the memory of a slow loop.
constexpr std::size_t kQueuedFrames = 3;

// stride is the byte length of one memory row, padded to a multiple of 4; bottomUp holds when
// biHeight is positive.
struct RgbLayout {
    int width = 0, height = 0, stride = 0;
    bool bottomUp = true;
};

} // namespace

// The grabber's callback: copies each frame out of its sample, top-down, and
// queues it. Runs on the streaming thread and never touches Python.
class FrameCatcher final : public ISampleGrabberCB {
public:
    FrameCatcher(std::shared_ptr<FrameQueue> queue, RgbLayout layout)
        : queue_(std::move(queue)), layout_(layout) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
            *ppv = static_cast<ISampleGrabberCB*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count is atomic because the graph may take and drop references from its own threads; it
    // starts at 1 for the creator's reference.
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // E.g. width 641: row is 1923 bytes and stride 1924. A sample shorter than stride * height is
    // skipped with S_OK, so streaming goes on.
    STDMETHODIMP SampleCB(double seconds, IMediaSample* sample) override {
        BYTE* bits = nullptr;
        const RgbLayout& l = layout_;
        const std::size_t row = static_cast<std::size_t>(l.width) * 3;
        if (FAILED(sample->GetPointer(&bits)) ||
            sample->GetActualDataLength() < static_cast<LONG>(l.stride) * l.height)
            return S_OK; // a short sample carries no whole frame
        Frame frame;
        frame.seconds = seconds;
        frame.width = l.width;
        frame.height = l.height;
        // Allocation failure is reported through the queue, where waitForFrame turns it into an
        // exception, instead of throwing across the COM callback.
        frame.bgr.reset(new (std::nothrow) std::uint8_t[row * l.height]);
        if (!frame.bgr) {
            queue_->fail(E_OUTOFMEMORY);
            return E_OUTOFMEMORY;
        }
        for (int y = 0; y < l.height; ++y) {
            // For a bottom-up image, output row y reads memory row height - 1 - y, e.g. with
            // height 480 row 0 reads row 479; only row bytes are copied, so padding is dropped.
            const int memoryRow = l.bottomUp ? l.height - 1 - y : y;
            std::memcpy(frame.bgr.get() + row * y,
                        bits + static_cast<std::size_t>(memoryRow) * l.stride, row);
        }
        // Blocks while kQueuedFrames frames wait; once the queue is closed the frame is dropped.
        queue_->push(std::move(frame));
        return S_OK;
    }
    // Only SampleCB is used: SetCallback's second argument 0 selects it.
    STDMETHODIMP BufferCB(double, BYTE*, LONG) override { return E_NOTIMPL; }

private:
    std::atomic<ULONG> references_{1};
    std::shared_ptr<FrameQueue> queue_;
    const RgbLayout layout_;
};

namespace {

// The grabber takes packed 24-bit RGB only, the format the Ridgemark filter
// and the decoders deliver.
HRESULT createGrabber(ISampleGrabber** grabber) {
    // SetMediaType restricts the grabber to RGB24 with a VIDEOINFOHEADER format.
    HRESULT hr = CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ISampleGrabber, reinterpret_cast<void**>(grabber));
    if (FAILED(hr)) return hr;
    AM_MEDIA_TYPE wanted{};
    wanted.majortype = MEDIATYPE_Video;
    wanted.subtype = MEDIASUBTYPE_RGB24;
    wanted.formattype = FORMAT_VideoInfo;
    return (*grabber)->SetMediaType(&wanted);
}

HRESULT connectedLayout(ISampleGrabber* grabber, RgbLayout* layout) {
    AM_MEDIA_TYPE type{};
    HRESULT hr = grabber->GetConnectedMediaType(&type);
    if (FAILED(hr)) return hr;
    // The format block must hold a whole VIDEOINFOHEADER before bmiHeader is read.
    if (type.pbFormat && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const BITMAPINFOHEADER& header =
            reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
        const long long height =
            header.biHeight < 0 ? -static_cast<long long>(header.biHeight) : header.biHeight;
        // Width * 3 rounded up to a multiple of 4: 641 * 3 = 1923, and (1923 + 3) & ~3 = 1924.
        const long long stride = (static_cast<long long>(header.biWidth) * 3 + 3) & ~3LL;
        // stride * height must fit in 31 bits, since SampleCB compares it with a LONG data length.
        if (header.biWidth > 0 && height > 0 && stride * height <= 0x7fffffffLL) {
            *layout = {header.biWidth, static_cast<int>(height), static_cast<int>(stride),
                       header.biHeight > 0};
        } else {
            hr = VFW_E_INVALIDMEDIATYPE;
        }
    } else {
        hr = VFW_E_INVALIDMEDIATYPE;
    }
    // Frees the format block on every path after a successful GetConnectedMediaType.
    FreeMediaType(type);
    return hr;
}

} // namespace

// The grabber's IBaseFilter is the chain's sink, and the layout is readable only after the chain
// connects it. A constructor that throws runs no destructor, so each failure calls close() first
// to release what was built.
GraphRunner::GraphRunner(const kv::graphchain::Source& source,
                         const std::vector<std::string>& filters, long maxFrames)
    : queue_(std::make_shared<FrameQueue>(kQueuedFrames)), maxFrames_(maxFrames) {
    enterApartment();
    HRESULT hr = createGrabber(&grabber_);
    if (FAILED(hr)) throw StatusError(hr, "cannot create the Sample Grabber");
    IBaseFilter* sink = nullptr;
    grabber_->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&sink));
    kv::graphchain::Failure failure;
    const bool built = sink && chain_.build(source, filters, sink, &failure);
    // The QueryInterface reference is dropped whether or not the build succeeded.
    if (sink) sink->Release();
    if (!built) {
        close();
        throw StatusError(failure.hr, failure.message);
    }
    RgbLayout layout;
    hr = connectedLayout(grabber_, &layout);
    if (FAILED(hr)) {
        close();
        throw StatusError(hr, "the chain's end delivers no usable video format");
    }
    width_ = layout.width;
    height_ = layout.height;
    auto* catcher = new FrameCatcher(queue_, layout);
    grabber_->SetCallback(catcher, 0);
    // Drops the creation reference; the grabber's own reference keeps the catcher alive.
    catcher->Release();
}

GraphRunner::~GraphRunner() {
    close();
}

// closed_ is set first so repeated calls return at once; the GIL is released because releasing the
// chain can block while the graph stops.
void GraphRunner::close() {
    if (closed_) return;
    closed_ = true;
    // First free a streaming thread waiting for room, then stop: Stop waits
    // for a delivery in progress, which can now finish.
    queue_->close();
    {
        py::gil_scoped_release unlocked;
        chain_.release();
        if (grabber_) grabber_->Release();
        grabber_ = nullptr;
    }
}

void GraphRunner::start() {
    // running_ is set before Run; after a failed Run, close() makes every later next() return
    // None.
    running_ = true;
    const HRESULT hr = chain_.control()->Run();
    if (FAILED(hr)) {
        close();
        throw StatusError(hr, "the graph does not run");
    }
}

// Each pass waits at most 50 ms so Ctrl-C is noticed; graph events are polled with no wait.
std::optional<Frame> GraphRunner::waitForFrame() {
    for (;;) {
        std::optional<Frame> frame;
        HRESULT failure = S_OK;
        bool complete = false;
        {
            py::gil_scoped_release unlocked;
            frame = queue_->pop(std::chrono::milliseconds(50));
            // The queue's failure is read only when no frame came, so frames already queued still
            // reach Python first.
            if (!frame) failure = queue_->failure();
            LONG code = 0;
            LONG_PTR p1 = 0, p2 = 0;
            while (!frame && !failure && chain_.events()->GetEvent(&code, &p1, &p2, 0) == S_OK) {
                chain_.events()->FreeEventParams(code, p1, p2);
                if (code == EC_COMPLETE) complete = true;
                // A lost device becomes VFW_E_NO_CAPTURE_HARDWARE; other aborts use the event's
                // first parameter as the HRESULT.
                if (code == EC_ERRORABORT || code == EC_DEVICE_LOST || code == EC_USERABORT)
                    failure = code == EC_DEVICE_LOST ? VFW_E_NO_CAPTURE_HARDWARE
                                                     : static_cast<HRESULT>(p1);
            }
            // Every frame is queued before the end of the stream is reported.
            if (!frame && complete) frame = queue_->pop(std::chrono::milliseconds(0));
        }
        if (frame) return frame;
        if (FAILED(failure)) {
            close();
            throw StatusError(failure, "the graph stopped with an error");
        }
        // The stream completed and the queue is empty.
        if (complete) return std::nullopt;
        // Ctrl-C reaches a loop waiting on a camera.
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
}

py::object GraphRunner::next() {
    // After the end or close() every call returns None.
    if (closed_ || ended_) return py::none();
    // A maxFrames of 0 or less sets no limit; with 10, the eleventh call closes the graph and
    // returns None.
    if (maxFrames_ > 0 && delivered_ >= maxFrames_) {
        ended_ = true;
        close();
        return py::none();
    }
    if (!running_) start();
    std::optional<Frame> frame = waitForFrame();
    if (!frame) {
        ended_ = true;
        close();
        return py::none();
    }
    ++delivered_;
    // The capsule takes over the buffer and frees it with delete[] when the array is gone, so the
    // pixels reach numpy without a copy, rows width * 3 bytes apart, top-down.
    std::uint8_t* bgr = frame->bgr.release();
    py::capsule owner(bgr, [](void* bytes) { delete[] static_cast<std::uint8_t*>(bytes); });
    py::array pixels(py::dtype::of<std::uint8_t>(),
                     {py::ssize_t{frame->height}, py::ssize_t{frame->width}, py::ssize_t{3}},
                     {py::ssize_t{frame->width} * 3, py::ssize_t{3}, py::ssize_t{1}}, bgr, owner);
    return py::make_tuple(frame->seconds, pixels);
}

} // namespace kelvane
