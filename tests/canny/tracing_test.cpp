// Hysteresis traced in two bands of columns, on hand-made magnitude maps,
// against the written scan: paths that cross the split back and forth, and
// dense random networks, with the bands run in either order and at once.
#include "frame_maps.h"
#include "kernels.h"
#include "tracing.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace {

using namespace kvcanny::detail;
using kvcanny::Thresholds;

constexpr Thresholds kThresholds{/*high=*/2, /*low=*/1};
constexpr std::int16_t kWeak = 2, kStrong = 3;

struct Magnitudes {
    int width, height;
    std::vector<std::int16_t> m; // row-major; only the interior is ever set
    std::int16_t& at(int x, int y) { return m[static_cast<std::size_t>(y) * width + x]; }
};

// The scan as written: zero what it passes, trace from every pixel over high
// into every neighbour over low, depth first.
std::vector<bool> writtenEdges(Magnitudes g) {
    std::vector<bool> edge(g.m.size());
    std::vector<std::pair<int, int>> stack;
    auto mark = [&](int x, int y) {
        g.at(x, y) = -1;
        edge[static_cast<std::size_t>(y) * g.width + x] = true;
        stack.emplace_back(x, y);
    };
    for (int x = 2; x < g.width - 2; ++x)
        for (int y = 2; y < g.height - 2; ++y) {
            if (g.at(x, y) <= kThresholds.high) {
                g.at(x, y) = 0;
                continue;
            }
            mark(x, y);
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        if (g.at(px + dx, py + dy) > kThresholds.low) mark(px + dx, py + dy);
            }
        }
    return edge;
}

enum class Order { FirstThenSecond, SecondThenFirst, AtOnce };

// The detector's bitmaps and traces with the second band from column split.
std::vector<bool> bandEdges(const Magnitudes& g, int split, Order order) {
    FrameMaps maps;
    EXPECT_TRUE(maps.allocate(g.width, g.height, 3 * static_cast<std::size_t>(g.width)));
    for (int x = 0; x < g.width; ++x)
        for (int y = 0; y < g.height; ++y)
            maps.magnitude[maps.index(x, y)] = g.m[static_cast<std::size_t>(y) * g.width + x];
    const int start[2] = {2, split}, end[2] = {split, g.width - 2};
    for (int band = 0; band < 2; ++band)
        classifyColumns(scalarKernels(), maps, kThresholds, band, start[band], end[band]);
    TraceProgress progress;
    std::vector<std::uint8_t> out(3 * g.m.size());
    auto run = [&](int band) { traceBand(maps, band, start[band], end[band], progress); };
    if (order == Order::AtOnce) {
        std::thread second([&] {
            run(1);
            renderEdges(scalarKernels(), maps, split, 1, progress, out.data());
        });
        run(0);
        renderEdges(scalarKernels(), maps, split, 0, progress, out.data());
        second.join();
    } else {
        run(order == Order::FirstThenSecond ? 0 : 1);
        run(order == Order::FirstThenSecond ? 1 : 0);
        for (int band = 0; band < 2; ++band)
            renderEdges(scalarKernels(), maps, split, band, progress, out.data());
    }
    std::vector<bool> edge(g.m.size());
    for (std::size_t i = 0; i < edge.size(); ++i)
        edge[i] = out[3 * i] == 255;
    return edge;
}

void expectSameEdges(const Magnitudes& g, const char* what) {
    const std::vector<bool> written = writtenEdges(g);
    for (int split = 3; split < g.width - 2; split += split < 12 ? 1 : 7)
        for (Order order : {Order::FirstThenSecond, Order::SecondThenFirst, Order::AtOnce})
            ASSERT_EQ(bandEdges(g, split, order), written)
                << what << " " << g.width << "x" << g.height << " split " << split << " order "
                << static_cast<int>(order);
}

Magnitudes blank(int width, int height) {
    return {width, height, std::vector<std::int16_t>(static_cast<std::size_t>(width) * height)};
}

// A path of weak pixels that snakes across the columns [x0, x1) row pair by
// row pair, turning at alternate ends, so it crosses any split in between
// once per row; `seeds` are strong points along it. Pixels of the path before
// a seed in scan order are reached only around the far turns.
TEST(SplitTracing, SerpentinesAcrossTheSplit) {
    struct Case {
        int width, height, x0, x1, rowStep;
        std::vector<std::pair<int, int>> seeds;
    };
    const Case cases[] = {
        {24, 40, 3, 21, 3, {{12, 3}}},
        {24, 40, 3, 21, 3, {{20, 30}}},
        {24, 40, 3, 21, 2, {{3, 35}, {20, 3}}},
        // Taller than a bitmap word, so runs cross from one word to the next.
        {30, 150, 4, 26, 4, {{25, 147}}},
        {30, 150, 4, 26, 5, {{15, 73}}},
    };
    for (const Case& c : cases) {
        Magnitudes g = blank(c.width, c.height);
        bool rightward = true;
        int y = 3;
        for (; y + c.rowStep < c.height - 2; y += c.rowStep, rightward = !rightward) {
            for (int x = c.x0; x < c.x1; ++x)
                g.at(x, y) = kWeak;
            for (int t = y; t <= y + c.rowStep; ++t)
                g.at(rightward ? c.x1 - 1 : c.x0, t) = kWeak;
        }
        for (int x = c.x0; x < c.x1; ++x)
            g.at(x, y) = kWeak;
        for (auto [sx, sy] : c.seeds) {
            ASSERT_EQ(g.at(sx, sy), kWeak) << "a seed off the path";
            g.at(sx, sy) = kStrong;
        }
        expectSameEdges(g, "serpentine");
    }
}

// A spiral closing in on the centre, seeded at either end: it crosses a
// split near the middle on every turn, in both directions.
TEST(SplitTracing, SpiralsSeededAtEitherEnd) {
    Magnitudes g = blank(33, 33);
    int left = 2, top = 2, right = 30, bottom = 30;
    while (left + 2 <= right && top + 2 <= bottom) {
        for (int x = left; x <= right; ++x)
            g.at(x, top) = kWeak;
        for (int y = top; y <= bottom; ++y)
            g.at(right, y) = kWeak;
        for (int x = left; x <= right; ++x)
            g.at(x, bottom) = kWeak;
        for (int y = top + 2; y <= bottom; ++y)
            g.at(left, y) = kWeak;
        g.at(left + 1, top + 2) = kWeak;
        left += 2, top += 2, right -= 2, bottom -= 2;
    }
    // The last turn's connector leads into the centre.
    g.at(left, top) = kWeak;
    for (auto [x, y] : {std::pair{left, top}, {30, 30}}) {
        Magnitudes seeded = g;
        seeded.at(x, y) = kStrong;
        expectSameEdges(seeded, "spiral");
    }
}

// Networks near the density where they start to span the frame, where the
// written scan's order shows most.
TEST(SplitTracing, RandomNetworks) {
    std::mt19937 random(7);
    for (const auto& [width, height] : {std::pair{20, 20}, {40, 70}, {70, 140}})
        for (int weakPercent : {35, 50, 65})
            for (int strongPercent : {1, 5}) {
                Magnitudes g = blank(width, height);
                for (int x = 2; x < width - 2; ++x)
                    for (int y = 2; y < height - 2; ++y) {
                        const int r = static_cast<int>(random() % 100);
                        g.at(x, y) = r < strongPercent ? kStrong : r < weakPercent ? kWeak : 0;
                    }
                expectSameEdges(g, "random");
            }
}

} // namespace
