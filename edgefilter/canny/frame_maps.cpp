#include "frame_maps.h"

#include "kernels.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

namespace kvcanny::detail {
namespace {

// Every map starts on a page of its own. The two bands' threads each
// write maps column after column that would otherwise lie side by side,
// and a prefetch running off the end of one thread's map would fetch the
// other thread's freshly written lines; the processors' prefetchers stop
// at a page's end. With the two cores far apart, that cost the two-thread
// frame several percent.
constexpr std::size_t kAlign = 4096;
// Room for 32-byte reads a few entries past a column's end.
constexpr std::size_t kTail = 64;

std::size_t roundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

} // namespace

bool FrameMaps::allocate(int w, int h, std::size_t rb) {
    storage_.reset();
    width = w;
    height = h;
    rowBytes = rb;
    columnStride = roundUp(static_cast<std::size_t>(h), 32);
    bitWords = (columnStride + 63) / 64;
    // Map entries and bitmap bits are addressed with 32-bit indices.
    if (64 * bitWords > static_cast<std::size_t>(INT32_MAX) / static_cast<std::size_t>(w))
        return false;
    const std::size_t cells = static_cast<std::size_t>(w) * columnStride;
    const std::size_t bitmap = static_cast<std::size_t>(w) * bitWords * sizeof(std::uint64_t);
    const std::size_t sizes[] = {
        kGreenChunk * columnStride,                                    // greenChunk[0]
        kGreenChunk * columnStride,                                    // greenChunk[1]
        kVerticalRing * columnStride * sizeof(std::uint16_t),          // verticalRing[0]
        kVerticalRing * columnStride * sizeof(std::uint16_t),          // verticalRing[1]
        kSmoothedRing * columnStride * sizeof(std::uint16_t),          // smoothedRing[0]
        kSmoothedRing * columnStride * sizeof(std::uint16_t),          // smoothedRing[1]
        kDirectionRing * columnStride,                                 // directionRing[0]
        kDirectionRing * columnStride,                                 // directionRing[1]
        columnStride * sizeof(std::uint16_t),                          // zeroColumn
        cells * sizeof(std::int16_t),                                  // magnitude
        columnStride * sizeof(std::int16_t),                           // boundary[0]
        columnStride * sizeof(std::int16_t),                           // boundary[1]
        bitmap,                                                        // above
        bitmap,                                                        // secondAbove
        bitmap,                                                        // strong
        bitmap,                                                        // edges
        bitmap,                                                        // traceSeeds[0]
        bitmap,                                                        // traceSeeds[1]
        static_cast<std::size_t>(w) * bitWords * sizeof(std::int32_t), // trace[0]
        static_cast<std::size_t>(w) * bitWords * sizeof(std::int32_t), // trace[1]
        kHistogramCopies * kHistogramStride * sizeof(std::int32_t),    // histogram[0]
        kHistogramCopies * kHistogramStride * sizeof(std::int32_t),    // histogram[1]
        columnStride,                                                  // pendingFlags[0]
        columnStride,                                                  // pendingFlags[1]
    };
    std::size_t total = 0;
    for (std::size_t s : sizes)
        total += roundUp(s, kAlign);
    total += kTail;
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[total + kAlign]);
    if (!block) return false;
    std::memset(block.get(), 0, total + kAlign);
    auto* base = reinterpret_cast<std::uint8_t*>(
        roundUp(reinterpret_cast<std::uintptr_t>(block.get()), kAlign));
    std::uint8_t* parts[std::size(sizes)];
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        parts[i] = base;
        base += roundUp(sizes[i], kAlign);
    }
    std::uint8_t** part = parts;
    auto next = [&part]<class T>(T*& pointer) { pointer = reinterpret_cast<T*>(*part++); };
    for (int band = 0; band < 2; ++band)
        next(greenChunk[band]);
    for (auto* ring : {verticalRing, smoothedRing})
        for (int band = 0; band < 2; ++band)
            next(ring[band]);
    for (int band = 0; band < 2; ++band)
        next(directionRing[band]);
    next(zeroColumn);
    next(magnitude);
    next(boundary[0]);
    next(boundary[1]);
    next(above);
    next(secondAbove);
    next(strong);
    next(edges);
    for (int band = 0; band < 2; ++band)
        next(traceSeeds[band]);
    for (int band = 0; band < 2; ++band)
        next(trace[band]);
    next(histogram[0]);
    next(histogram[1]);
    next(pendingFlags[0]);
    next(pendingFlags[1]);
    storage_ = std::move(block);
    return true;
}

bool FrameMaps::reservePending(std::size_t pixels) {
    try {
        pending.clear();
        pending.reserve(pixels);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace kvcanny::detail
