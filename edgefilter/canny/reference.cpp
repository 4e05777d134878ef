/*
 * A per-pixel Canny detector over frames of 3-byte pixels. initVars must run first; it sizes edge_
 * to the frame and magnitude_ and direction_ to one entry per pixel. transformFrame then applies a
 * 5-tap vertical and a horizontal smoothing, Sobel gradients of the green byte, in-place
 * non-maximum suppression, thresholds taken from the survivors' histogram, and hysteresis tracing,
 * and copies the edge map over out. Only pixels at least two away from every border are computed.
 */
#include "kvcanny/reference.h"
#include "kvcanny/thresholds.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kvcanny::KVCANNY_REFERENCE {
namespace {

constexpr int kPixel = 3;

// Neighbours compared by non-maximum suppression, per direction code, in the
// order they are compared.
struct NeighbourPair {
    int dx1, dy1, dx2, dy2;
};

// Codes other than the three named take the last diagonal.
NeighbourPair neighboursOf(std::uint8_t code) {
    switch (code) {
    case kCodeHorizontal:
        return {1, 0, -1, 0};
    case kCodeRising:
        return {-1, -1, 1, 1};
    case kCodeVertical:
        return {0, 1, 0, -1};
    default:
        return {1, -1, -1, 1};
    }
}

} // namespace

std::uint8_t directionCode(int gx, int gy) {
    // theta lies in [0, 2 pi]; the loop picks the first band whose bound theta is below, or band 8
    // past all eight bounds. Codes repeat every four bands.
    const double theta = std::atan2(static_cast<double>(gy), static_cast<double>(gx)) + kPi;
    static constexpr std::uint8_t kBandCodes[9] = {0, 80, 160, 255, 0, 80, 160, 255, 0};
    int band = 0;
    while (band < 8 && !(theta < kDirectionBounds[band]))
        ++band;
    return kBandCodes[band];
}

namespace {

// The trace visits neighbours in this order.
constexpr int kTraceDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
// From (1, 0) round all eight neighbours, each once.
constexpr int kTraceDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

} // namespace

// magnitude_ and direction_ are indexed y * width + x; edge_ is laid out like the frame.
void Detector::initVars(int width, int height, int rowBytes, std::size_t frameBytes) {
    if (width < 0 || height < 0 || static_cast<std::size_t>(rowBytes) * height > frameBytes)
        throw std::invalid_argument("reference detector: frame does not fit its buffer");
    xImage_ = width;
    yImage_ = height;
    nRow_ = rowBytes;
    gSrcSize_ = frameBytes;
    edge_.assign(frameBytes, 0);
    direction_.assign(static_cast<std::size_t>(width) * height, 0);
    magnitude_.assign(static_cast<std::size_t>(width) * height, 0);
}

// smoothVertically leaves its result in edge_ for smoothHorizontally, and gradients reads out.
// Thresholds exist only once suppression has filled histogram. hysteresis then reuses edge_ as the
// edge map.
void Detector::transformFrame(const std::uint8_t* in, std::uint8_t* out) {
    std::vector<std::int32_t> histogram(kHistogramBins, 0);
    std::int64_t survivors = 0;
    smoothVertically(in);
    smoothHorizontally(out);
    gradients(out);
    suppressNonMaxima(histogram, survivors);
    thresholds_ = thresholdsFromHistogram(histogram.data(), survivors);
    hysteresis();
    std::memcpy(out, edge_.data(), gSrcSize_);
}

void Detector::smoothVertically(const std::uint8_t* in) {
    const int r = nRow_;
    for (int x = 2; x <= xImage_ - 3; ++x)
        for (int y = 2; y <= yImage_ - 3; ++y)
            for (int k = 0; k < 3; ++k) {
                // k covers the pixel's three bytes; the int cast truncates the quotient rather
                // than rounding it.
                const std::size_t o = static_cast<std::size_t>(y) * r + x * kPixel + k;
                const double v =
                    ((in[o + 2 * r] + in[o - 2 * r]) * kOuterWeight + kInnerWeight * in[o + r] +
                     kInnerWeight * in[o - r] + in[o] * kCentreWeight) /
                    kNormaliser;
                edge_[o] = static_cast<std::uint8_t>(static_cast<int>(v));
            }
}

void Detector::smoothHorizontally(std::uint8_t* out) {
    const int p = kPixel;
    for (int x = 2; x <= xImage_ - 3; ++x)
        for (int y = 2; y <= yImage_ - 3; ++y)
            for (int k = 0; k < 3; ++k) {
                const std::size_t o = static_cast<std::size_t>(y) * nRow_ + x * kPixel + k;
                // Steps of p = 3 bytes reach the same byte of the pixels one and two to either
                // side.
                const double v = ((edge_[o + 2 * p] + edge_[o - 2 * p]) * kOuterWeight +
                                  kInnerWeight * edge_[o + p] + kInnerWeight * edge_[o - p] +
                                  edge_[o] * kCentreWeight) /
                                 kNormaliser;
                out[o] = static_cast<std::uint8_t>(static_cast<int>(v));
            }
}

void Detector::gradients(const std::uint8_t* out) {
    const std::size_t r = nRow_;
    const std::size_t p = kPixel;
    for (int x = 2; x <= xImage_ - 3; ++x)
        for (int y = 2; y <= yImage_ - 3; ++y) {
            const std::size_t o = y * r + x * p + 1;
            const int gx = 2 * (out[o + p] - out[o - p]) + out[o + r + p] + out[o - r + p] -
                           out[o + r - p] - out[o - r - p];
            const int gy = 2 * (out[o + r] - out[o - r]) + out[o + r + p] + out[o + r - p] -
                           out[o - r + p] - out[o - r - p];
            const std::size_t i = static_cast<std::size_t>(y) * xImage_ + x;
            magnitude_[i] = static_cast<std::int16_t>(std::abs(gx) + std::abs(gy));
            direction_[i] = directionCode(gx, gy);
        }
}

int Detector::neighbourMagnitude(int x, int y, int dx, int dy) const {
    return magnitude_[static_cast<std::size_t>(y + dy) * xImage_ + x + dx];
}

// In-place in x-then-y order: column x - 1 and the pixel above are already thinned, so a zeroed
// one reads as 0. A pixel equal to a neighbour survives.
void Detector::suppressNonMaxima(std::vector<std::int32_t>& histogram, std::int64_t& survivors) {
    for (int x = 2; x <= xImage_ - 3; ++x)
        for (int y = 2; y <= yImage_ - 3; ++y) {
            const std::size_t i = static_cast<std::size_t>(y) * xImage_ + x;
            const NeighbourPair n = neighboursOf(direction_[i]);
            const int m = magnitude_[i];
            if (m < neighbourMagnitude(x, y, n.dx1, n.dy1)) {
                magnitude_[i] = 0;
            } else if (m < neighbourMagnitude(x, y, n.dx2, n.dy2)) {
                magnitude_[i] = 0;
            } else {
                histogram[m] += 1;
                survivors += 1;
            }
        }
}

void Detector::mark(int x, int y) {
    // -1 is not above a threshold of zero or more, so a marked pixel is not traced again.
    magnitude_[static_cast<std::size_t>(y) * xImage_ + x] = -1;
    std::memset(&edge_[static_cast<std::size_t>(y) * nRow_ + x * kPixel], 255, kPixel);
}

void Detector::hysteresis() {
    // edge_ still holds the vertical smoothing, so it is cleared before it becomes the edge map.
    std::memset(edge_.data(), 0, gSrcSize_);
    for (int x = 2; x <= xImage_ - 3; ++x)
        for (int y = 2; y <= yImage_ - 3; ++y) {
            std::int16_t& m = magnitude_[static_cast<std::size_t>(y) * xImage_ + x];
            if (m > thresholds_.high) {
                mark(x, y);
                trace(x, y);
            } else {
                // This also zeroes marked pixels, whose edge bytes stay set, and weak pixels the
                // scan passes before any strong neighbour traces them.
                m = 0;
            }
        }
}

// The recursive trace with its call frames kept on the heap: each frame is a
// pixel and the next neighbour it will look at.
void Detector::trace(int x, int y) {
    struct Frame {
        int x, y, next;
    };
    // Depth-first: a frame resumes at its next neighbour once the frames above it are popped.
    std::vector<Frame> stack{{x, y, 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == 8) {
            stack.pop_back();
            continue;
        }
        const int nx = f.x + kTraceDx[f.next];
        const int ny = f.y + kTraceDy[f.next];
        // Advanced before push_back, which can reallocate and leave f dangling.
        ++f.next;
        if (neighbourMagnitude(nx, ny, 0, 0) > thresholds_.low) {
            mark(nx, ny);
            stack.push_back({nx, ny, 0});
        }
    }
}

} // namespace kvcanny::KVCANNY_REFERENCE
