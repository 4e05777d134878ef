/*
 * Turns the renderer's frame reports into IQualProp figures. handedOver stores each frame's due
 * time in a ring indexed by sequence. drawn counts the frame, adds the gap since the previous
 * draw, and adds its lateness when the ring slot still holds that sequence. The getters reduce
 * these sums to integers. All state is read and written under lock_, and 100 ns clock units are
 * converted to milliseconds on entry.
 */
#include "video_renderer_quality.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv::filters {
namespace {

// A REFERENCE_TIME unit is 100 ns, so one millisecond is 10,000 units.
constexpr double kUnitsPerMs = 1e4;

int clampToInt(double v) {
    const double limit = std::numeric_limits<int>::max();
    // Clamping first keeps the conversion defined for any magnitude. For example, 3e9 yields
    // INT_MAX.
    return static_cast<int>(std::lround(std::clamp(v, -limit, limit)));
}

} // namespace

double VideoRendererQuality::Spread::deviation() const {
    if (count < 2) return 0;
    const double m = mean();
    // This is the population variance, mean of squares minus squared mean, floored at 0 against
    // rounding. For gaps of 40 and 42 ms it is 1682 - 1681 = 1, giving 1 ms.
    return std::sqrt(std::max(0.0, squares / count - m * m));
}

void VideoRendererQuality::reset() {
    std::lock_guard<std::mutex> hold(lock_);
    drawn_ = skipped_ = 0;
    firstDrawn_ = lastDrawn_ = 0;
    intervals_ = offsets_ = Spread{};
    due_.fill(Due{});
}

void VideoRendererQuality::handedOver(std::uint64_t sequence, REFERENCE_TIME due) {
    std::lock_guard<std::mutex> hold(lock_);
    due_[sequence % due_.size()] = Due{sequence, due};
}

void VideoRendererQuality::drawn(std::uint64_t sequence, REFERENCE_TIME now) {
    std::lock_guard<std::mutex> hold(lock_);
    if (drawn_++ == 0)
        firstDrawn_ = now;
    else
        intervals_.add((now - lastDrawn_) / kUnitsPerMs);
    lastDrawn_ = now;
    const Due& due = due_[sequence % due_.size()];
    // Due times below zero are not counted as offsets.
    if (due.sequence == sequence && due.time >= 0) offsets_.add((now - due.time) / kUnitsPerMs);
}

void VideoRendererQuality::skipped() {
    std::lock_guard<std::mutex> hold(lock_);
    ++skipped_;
}

int VideoRendererQuality::framesDrawn() const {
    std::lock_guard<std::mutex> hold(lock_);
    return clampToInt(static_cast<double>(drawn_));
}

int VideoRendererQuality::framesSkipped() const {
    std::lock_guard<std::mutex> hold(lock_);
    return clampToInt(static_cast<double>(skipped_));
}

int VideoRendererQuality::averageFrameRate() const {
    std::lock_guard<std::mutex> hold(lock_);
    if (drawn_ < 2 || lastDrawn_ <= firstDrawn_) return 0;
    // The result is in hundredths of a frame per second, and n draws span n-1 gaps. For 26 draws
    // over 1e7 units (1 s) it gives 100*25 = 2500, which is 25.00 fps.
    return clampToInt(100.0 * (drawn_ - 1) * 1e7 / static_cast<double>(lastDrawn_ - firstDrawn_));
}

int VideoRendererQuality::jitter() const {
    std::lock_guard<std::mutex> hold(lock_);
    return clampToInt(intervals_.deviation());
}

int VideoRendererQuality::averageSyncOffset() const {
    std::lock_guard<std::mutex> hold(lock_);
    return clampToInt(offsets_.mean());
}

int VideoRendererQuality::syncOffsetDeviation() const {
    std::lock_guard<std::mutex> hold(lock_);
    return clampToInt(offsets_.deviation());
}

} // namespace kv::filters
