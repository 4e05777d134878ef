/*
 * Collects frame timing for a renderer under one mutex: handedOver stores when each numbered frame
 * is due, drawn logs the gap since the last drawn frame and, where possible, how late it was, and
 * skipped only counts. Gaps and offsets go into two Spread accumulators in milliseconds. The
 * getters turn these into clamped ints. reset also clears the ring of due times.
 */
#include "baseclasses/renderquality.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv::media {
namespace {

// REFERENCE_TIME counts 100 ns units, so 10,000 of them make one millisecond.
constexpr double kUnitsPerMs = 1e4;

int clampToInt(double v) {
    const double limit = std::numeric_limits<int>::max();
    return static_cast<int>(std::lround(std::clamp(v, -limit, limit)));
}

} // namespace

double RendererQuality::Spread::deviation() const {
    if (count < 2) return 0;
    const double m = mean();
    // Population deviation from the running sum of squares; max with zero keeps a rounding error
    // from handing sqrt a tiny negative variance.
    return std::sqrt(std::max(0.0, squares / count - m * m));
}

void RendererQuality::reset() {
    std::lock_guard<std::mutex> hold(lock_);
    drawn_ = skipped_ = 0;
    firstDrawn_ = lastDrawn_ = 0;
    intervals_ = offsets_ = Spread{};
    due_.fill(Due{});
}

void RendererQuality::handedOver(std::uint64_t sequence, REFERENCE_TIME due) {
    std::lock_guard<std::mutex> hold(lock_);
    due_[sequence % due_.size()] = Due{sequence, due};
}

void RendererQuality::drawn(std::uint64_t sequence, REFERENCE_TIME now) {
    std::lock_guard<std::mutex> hold(lock_);
    if (drawn_++ == 0)
        firstDrawn_ = now;
    else
        intervals_.add((now - lastDrawn_) / kUnitsPerMs);
    lastDrawn_ = now;
    const Due& due = due_[sequence % due_.size()];
    // Each ring slot keeps one due time, so a frame whose slot a later sequence reused, or a
    // negative due time, adds no offset.
    if (due.sequence == sequence && due.time >= 0) offsets_.add((now - due.time) / kUnitsPerMs);
}

void RendererQuality::skipped() {
    std::lock_guard<std::mutex> hold(lock_);
    ++skipped_;
}

int RendererQuality::framesDrawn() const {
    std::lock_guard<std::mutex> hold(lock_);
    return clampToInt(static_cast<double>(drawn_));
}

int RendererQuality::framesSkipped() const {
    std::lock_guard<std::mutex> hold(lock_);
    return clampToInt(static_cast<double>(skipped_));
}

int RendererQuality::averageFrameRate() const {
    std::lock_guard<std::mutex> hold(lock_);
    if (drawn_ < 2 || lastDrawn_ <= firstDrawn_) return 0;
    // Frames per second times 100: 31 frames spread over 10,000,000 units (one second) give 100 *
    // 30 * 1e7 / 1e7 = 3000.
    return clampToInt(100.0 * (drawn_ - 1) * 1e7 / static_cast<double>(lastDrawn_ - firstDrawn_));
}

int RendererQuality::jitter() const {
    std::lock_guard<std::mutex> hold(lock_);
    return clampToInt(intervals_.deviation());
}

int RendererQuality::averageSyncOffset() const {
    std::lock_guard<std::mutex> hold(lock_);
    return clampToInt(offsets_.mean());
}

int RendererQuality::syncOffsetDeviation() const {
    std::lock_guard<std::mutex> hold(lock_);
    return clampToInt(offsets_.deviation());
}

} // namespace kv::media
