// The filter sees frames as the platform delivers them: bottom-up, memory
// row 0 is the picture's bottom row. The detector works by memory row and
// its thinning and tracing depend on the scan order, so a picture must reach
// it bottom-up to give the filter's bytes. Any frame whose pixels are packed
// BGR within each row (top-down as numpy holds images, flipped, or rows cut
// from a wider picture) is read in place by handing the detector the address
// of its bottom row and a row step; only other layouts (channels apart,
// pixels strided) are copied once, bottom-up. The result is written
// bottom-up and handed out as a flipped view, so it costs no copy either.
#include "canny.h"

#include <kvcanny/edge_detector.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace py = pybind11;

namespace kelvane {

namespace {

// A configured detector with its helper thread and scratch: made once, kept
// for the next call of the same thread count (configuring per frame would
// reallocate the maps and make a thread each time).
struct PooledDetector {
    explicit PooledDetector(int threads) : threads(threads), detector(threads) {}
    int threads;
    kvcanny::EdgeDetector detector;
    int width = -1, height = -1;
    std::vector<std::uint8_t> flipped; // a bottom-up copy of the input
};

class DetectorPool {
public:
    std::unique_ptr<PooledDetector> take(int threads) {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto it = idle_.begin(); it != idle_.end(); ++it)
            if ((*it)->threads == threads) {
                std::unique_ptr<PooledDetector> found = std::move(*it);
                idle_.erase(it);
                return found;
            }
        return std::make_unique<PooledDetector>(threads);
    }
    // Callers on several Python threads at once each get their own; a few
    // are kept, the rest let go.
    void give(std::unique_ptr<PooledDetector> detector) {
        std::lock_guard<std::mutex> hold(lock_);
        if (idle_.size() < kKept) idle_.push_back(std::move(detector));
    }

private:
    static constexpr size_t kKept = 4;
    std::mutex lock_;
    std::vector<std::unique_ptr<PooledDetector>> idle_;
};

DetectorPool& pool() {
    // Never destroyed: helper threads must not be joined while the
    // interpreter shuts down.
    static DetectorPool* pool = new DetectorPool;
    return *pool;
}

struct Layout {
    py::ssize_t height, width, rowStride, pixelStride, channelStride;
};

Layout checkedLayout(const py::array& frame) {
    if (frame.ndim() != 3 || frame.shape(2) != 3)
        throw py::value_error("canny takes a (height, width, 3) BGR frame, got shape " +
                              py::str(py::object(frame.attr("shape"))).cast<std::string>());
    if (!frame.dtype().is(py::dtype::of<std::uint8_t>()))
        throw py::value_error("canny takes a uint8 frame, got dtype " +
                              py::str(py::object(frame.dtype())).cast<std::string>());
    if (frame.shape(0) < 1 || frame.shape(1) < 1)
        throw py::value_error("canny takes a frame of at least one pixel");
    if (frame.shape(1) > (1 << 28) / 3 || frame.shape(0) > (1 << 28) / frame.shape(1))
        throw py::value_error("the frame is too large for the detector");
    return {frame.shape(0), frame.shape(1), frame.strides(0), frame.strides(1), frame.strides(2)};
}

// The frame's rows as the detector reads them, bottom row first.
struct Rows {
    const std::uint8_t* bottom;
    std::ptrdiff_t step;
};

// In place when each row's pixels are packed BGR, else a packed bottom-up
// copy.
Rows bottomUp(const std::uint8_t* data, const Layout& l, std::vector<std::uint8_t>* copy) {
    const py::ssize_t row = 3 * l.width;
    const bool packed =
        l.channelStride == 1 && l.pixelStride == 3 && (l.rowStride >= row || l.rowStride <= -row);
    if (packed) return {data + (l.height - 1) * l.rowStride, -l.rowStride};
    copy->resize(static_cast<size_t>(row * l.height));
    for (py::ssize_t y = 0; y < l.height; ++y) {
        const std::uint8_t* in = data + y * l.rowStride;
        std::uint8_t* out = copy->data() + (l.height - 1 - y) * row;
        for (py::ssize_t x = 0; x < l.width; ++x, out += 3) {
            const std::uint8_t* pixel = in + x * l.pixelStride;
            out[0] = pixel[0];
            out[1] = pixel[l.channelStride];
            out[2] = pixel[2 * l.channelStride];
        }
    }
    return {copy->data(), row};
}

} // namespace

py::tuple canny(const py::array& frame, int threads) {
    if (threads != 1 && threads != 2) throw py::value_error("threads must be 1 or 2");
    const Layout l = checkedLayout(frame);
    const py::ssize_t row = 3 * l.width;
    const size_t bytes = static_cast<size_t>(row * l.height);
    // The result's memory; zero-filled as the filter base hands it over.
    py::array_t<std::uint8_t> owner(static_cast<py::ssize_t>(bytes));
    std::uint8_t* out = owner.mutable_data();
    const auto* data = static_cast<const std::uint8_t*>(frame.data());

    kvcanny::Thresholds thresholds;
    bool configured = true;
    {
        py::gil_scoped_release unlocked;
        std::unique_ptr<PooledDetector> pooled = pool().take(threads);
        if (pooled->width != l.width || pooled->height != l.height) {
            configured =
                pooled->detector.configure(static_cast<int>(l.width), static_cast<int>(l.height),
                                           static_cast<int>(row), bytes);
            pooled->width = configured ? static_cast<int>(l.width) : -1;
            pooled->height = static_cast<int>(l.height);
        }
        if (configured) {
            std::memset(out, 0, bytes);
            const Rows rows = bottomUp(data, l, &pooled->flipped);
            thresholds = pooled->detector.detect(rows.bottom, rows.step, out);
            pool().give(std::move(pooled));
        }
    }
    if (!configured) throw std::bad_alloc();
    // Memory row 0 is the bottom row: the top-down picture is the view that
    // starts at the last row and steps back.
    py::array edges(py::dtype::of<std::uint8_t>(), {l.height, l.width, py::ssize_t{3}},
                    {-row, py::ssize_t{3}, py::ssize_t{1}}, out + (l.height - 1) * row, owner);
    return py::make_tuple(edges, thresholds.high, thresholds.low);
}

} // namespace kelvane
