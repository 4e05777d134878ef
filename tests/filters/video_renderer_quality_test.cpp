// The video renderer's quality figures from hand-made draw times.
#include "video_renderer_quality.h"

#include <gtest/gtest.h>

namespace {

using kv::filters::VideoRendererQuality;

constexpr REFERENCE_TIME kMs = 10000;

struct Figures {
    int drawn, skipped, rate, jitter, offset, deviation;
    bool operator==(const Figures&) const = default;
};

Figures figures(const VideoRendererQuality& q) {
    return {q.framesDrawn(), q.framesSkipped(),     q.averageFrameRate(),
            q.jitter(),      q.averageSyncOffset(), q.syncOffsetDeviation()};
}

std::ostream& operator<<(std::ostream& os, const Figures& f) {
    return os << "drawn " << f.drawn << " skipped " << f.skipped << " rate " << f.rate << " jitter "
              << f.jitter << " offset " << f.offset << " deviation " << f.deviation;
}

TEST(VideoRendererQuality, RatesAndOffsetsFromDrawTimes) {
    struct Case {
        const char* what;
        REFERENCE_TIME intervals[2]; // alternating times between draws
        REFERENCE_TIME lates[2];     // alternating draw minus due
        Figures expected;
    };
    const Case cases[] = {
        {"steady 25 fps, 5 ms late",
         {40 * kMs, 40 * kMs},
         {5 * kMs, 5 * kMs},
         {9, 0, 2500, 0, 5, 0}},
        // Intervals 30 and 50 ms: mean 40, deviation 10 (8 intervals, 4 each).
        {"uneven", {30 * kMs, 50 * kMs}, {2 * kMs, 8 * kMs}, {9, 0, 2500, 10, 5, 3}},
    };
    for (const Case& c : cases) {
        VideoRendererQuality q;
        REFERENCE_TIME now = 1000 * kMs;
        for (std::uint64_t s = 1; s <= 9; ++s) {
            if (s > 1) now += c.intervals[s % 2];
            q.handedOver(s, now - c.lates[s % 2]);
            q.drawn(s, now);
        }
        // 5 late by lates[1] (odd), 4 by lates[0]: the "uneven" mean is
        // (5*8 + 4*2)/9 = 5.3, its deviation 2.98.
        EXPECT_EQ(figures(q), c.expected) << c.what;
    }
}

TEST(VideoRendererQuality, SkippedFramesUntimedFramesAndReset) {
    VideoRendererQuality q;
    q.handedOver(1, -1); // no time stamp: drawn, but no offset
    q.drawn(1, 100 * kMs);
    q.handedOver(2, 100 * kMs);
    q.skipped();
    q.handedOver(3, 120 * kMs);
    q.drawn(3, 150 * kMs);
    // A frame whose slot a much later frame took has no due time any more.
    q.handedOver(4, 130 * kMs);
    q.handedOver(4 + 16, 500 * kMs);
    q.drawn(4, 200 * kMs);
    EXPECT_EQ(figures(q), (Figures{3, 1, 2000, 0, 30, 0}));
    q.reset();
    EXPECT_EQ(figures(q), (Figures{0, 0, 0, 0, 0, 0}));
    q.handedOver(5, 0);
    q.drawn(5, 7 * kMs);
    EXPECT_EQ(figures(q), (Figures{1, 0, 0, 0, 7, 0}));
}

} // namespace
