#include "tracing.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

namespace kvcanny::detail {
namespace {

// A trace works a bitmap word at a time: 64 rows of one column. From the
// pixels it reaches in a word it fills the whole vertical runs of pixels
// above low through them, with a few word operations and no branches, and
// marks them by clearing them from `above`; the rows beside the runs, one
// more each way, are where the runs of the columns beside continue. Words
// wait on a stack with the pixels reached in them gathered in `seeds`, so a
// word is on the stack at most once at a time, and a trace handles all it
// reaches in a word in one visit: edges in a picture run every way, and
// noise forms clusters whose runs meet the same words again and again.
class Tracer {
public:
    explicit Tracer(FrameMaps& maps)
        : above_(maps.above), seeds_(maps.traceSeeds), stack_(maps.trace),
          band_(static_cast<std::size_t>(maps.width)) {}

    // Everything 8-connected to the seed pixels of word w through pixels
    // that are above low and neither marked nor passed by the scan.
    // Interior pixels have all three columns around them, and every bit
    // outside the interior is 0, so a run always ends inside the bitmaps.
    void trace(std::size_t w, std::uint64_t seed) {
        std::size_t stacked = 0;
        mark(w, seed, stacked);
        while (stacked) {
            const std::size_t v = stack_[--stacked];
            const std::uint64_t reached = seeds_[v];
            seeds_[v] = 0;
            mark(v, reached, stacked);
        }
    }

private:
    // The runs of x that hold a bit of s (s within x): from each run's
    // lowest seed up by one carrying addition, and down by doubling shifts.
    static std::uint64_t runsThrough(std::uint64_t x, std::uint64_t s) {
        const std::uint64_t up = (x & ~(x + s)) | s;
        std::uint64_t down = s, through = x;
        for (int shift = 1; shift < 64; shift *= 2) {
            down |= through & (down >> shift);
            through &= through >> shift;
        }
        return up | down;
    }

    // Marks the runs of word w through the pixels `reached` and passes the
    // rows beside them on to the words around.
    void mark(std::size_t w, std::uint64_t reached, std::size_t& stacked) {
        const std::uint64_t x = above_[w];
        reached &= x; // some may have been marked since they were reached
        if (!reached) return;
        const std::uint64_t runs = runsThrough(x, reached);
        above_[w] = x & ~runs;
        const std::uint64_t beside = runs | runs << 1 | runs >> 1;
        reach(w - 1, beside, stacked);
        reach(w + 1, beside, stacked);
        // Runs that end on a word's first or last row continue in the word
        // of the band above or below, diagonals included.
        if (runs & 1) {
            const std::uint64_t lastRow = std::uint64_t{1} << 63;
            for (std::size_t v = w - band_ - 1; v <= w - band_ + 1; ++v)
                reach(v, lastRow, stacked);
        }
        if (runs >> 63) {
            for (std::size_t v = w + band_ - 1; v <= w + band_ + 1; ++v)
                reach(v, 1, stacked);
        }
    }

    // Gathers the pixels of word v among `rows` that are still open, and
    // stacks the word if it is not waiting already.
    void reach(std::size_t v, std::uint64_t rows, std::size_t& stacked) {
        const std::uint64_t open = above_[v] & rows;
        if (!open) return;
        if (!seeds_[v]) stack_[stacked++] = static_cast<std::int32_t>(v);
        seeds_[v] |= open;
    }

    std::uint64_t* const above_;
    std::uint64_t* const seeds_;
    std::int32_t* const stack_;
    const std::size_t band_; // from a word to the one 64 rows further down
};

// In place: row r of the result holds bit r of every input row.
void transpose64(std::uint64_t a[64]) {
    std::uint64_t mask = 0x00000000ffffffffu;
    for (int j = 32; j != 0; j >>= 1, mask ^= mask << j)
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & mask;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
}

// Writes the edges of columns [x0, x1).
void renderColumns(const FrameMaps& maps, int x0, int x1, std::uint8_t* out) {
    std::uint64_t block[64];
    for (int xb = x0; xb < x1; xb += 64) {
        const int columns = std::min(x1 - xb, 64);
        for (std::size_t k = 0; k < maps.bitWords; ++k) {
            std::uint64_t any = 0;
            const std::size_t first = maps.word(xb, static_cast<int>(64 * k));
            for (int c = 0; c < 64; ++c) {
                block[c] = c < columns ? maps.edges[first + c] : 0;
                any |= block[c];
            }
            if (!any) continue;
            transpose64(block);
            for (int r = 0; r < 64; ++r) {
                if (!block[r]) continue;
                std::uint8_t* row = out + (64 * k + r) * maps.rowBytes + 3 * xb;
                for (std::uint64_t edges = block[r]; edges; edges &= edges - 1)
                    std::memset(row + 3 * std::countr_zero(edges), 255, 3);
            }
        }
    }
}

} // namespace

void classifyColumns(const Kernels& kernels, FrameMaps& maps, Thresholds thresholds, int x0,
                     int x1) {
    if (x0 >= x1) return;
    for (int x = x0; x < x1; ++x)
        kernels.classify(maps.magnitude + maps.index(x, 0), static_cast<int>(maps.columnStride),
                         thresholds.low, thresholds.high, maps.above + x, maps.strong + x,
                         static_cast<std::size_t>(maps.width));
    // Every pixel above low is a candidate edge until the scan passes it
    // unmarked.
    for (std::size_t k = 0; k < maps.bitWords; ++k) {
        const std::size_t first = maps.word(x0, static_cast<int>(64 * k));
        std::memcpy(maps.edges + first, maps.above + first, (x1 - x0) * sizeof(std::uint64_t));
    }
}

void traceEdges(FrameMaps& maps, std::atomic<int>& finalColumns) {
    Tracer tracer(maps);
    // The scan for seeds, in scan order. It passes over the pixels before
    // each seed by clearing them from `above`, as the written scan zeroes
    // them, so no trace enters a pixel before its seed; the seeds that an
    // earlier trace marked are passed over with the rest. A trace marks a
    // pixel by clearing it from `above` alone; the edge bitmap is settled a
    // word at a time, as the scan leaves the word.
    for (int x = 2; x < maps.width - 2; ++x) {
        for (std::size_t k = 0; k < maps.bitWords; ++k) {
            const std::size_t w = maps.word(x, static_cast<int>(64 * k));
            std::uint64_t passed = 0; // unmarked when the scan passed them
            for (std::uint64_t seeds = maps.strong[w] & maps.above[w]; seeds;) {
                const int bit = std::countr_zero(seeds);
                const std::uint64_t before = ~(~std::uint64_t{0} << bit);
                passed |= maps.above[w] & before;
                maps.above[w] &= ~before;
                tracer.trace(w, std::uint64_t{1} << bit);
                seeds = maps.strong[w] & maps.above[w];
            }
            // Nothing enters a passed word again: its edges are final.
            maps.edges[w] &= ~(passed | maps.above[w]);
            maps.above[w] = 0;
        }
        finalColumns.store(x + 1, std::memory_order_release);
    }
    finalColumns.store(maps.width, std::memory_order_release);
}

void renderEdges(const FrameMaps& maps, const std::atomic<int>& finalColumns, std::uint8_t* out) {
    for (int x0 = 2; x0 < maps.width - 2; x0 += 64) {
        const int x1 = std::min(x0 + 64, maps.width - 2);
        while (finalColumns.load(std::memory_order_acquire) < x1)
            std::this_thread::yield();
        renderColumns(maps, x0, x1, out);
    }
}

} // namespace kvcanny::detail
