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
    // The first band walks `above` in every column; the second walks its
    // own columns of secondAbove and stops where the first band has marked.
    Tracer(FrameMaps& maps, int band)
        : open_(band == 0 ? maps.above : maps.secondAbove),
          firstOpen_(band == 0 ? nullptr : maps.above), seeds_(maps.traceSeeds[band]),
          stack_(maps.trace[band]), band_(static_cast<std::size_t>(maps.width)) {}

    // Everything 8-connected to the seed pixels of word w through pixels
    // that are above low and neither marked nor passed by the scan.
    // Interior pixels have all three columns around them, and every bit
    // outside the interior is 0, so a run always ends inside the bitmaps.
    // A word beside the one visited, where a trace mostly goes on, is
    // visited next without passing through the stack: its reached pixels
    // stay in a register instead of a store and a load that the visit
    // would wait on.
    void trace(std::size_t w, std::uint64_t seed) {
        std::size_t stacked = 0;
        Visit next{w, seed};
        for (;;) {
            next = mark(next.word, next.reached, stacked);
            if (next.reached) continue;
            if (!stacked) return;
            next.word = stack_[--stacked];
            next.reached = seeds_[next.word];
            seeds_[next.word] = 0;
        }
    }

private:
    // The second band's columns of `above` are written by the first band's
    // traces while the second band reads them.
    static std::uint64_t load(std::uint64_t* words, std::size_t w) {
        return std::atomic_ref(words[w]).load(std::memory_order_relaxed);
    }

    // The runs of x that hold a bit of s (s within x): from each run's
    // lowest seed up by one carrying addition, and down by doubling shifts.
    // The shifts are skipped when no run goes on below its lowest seed, the
    // common case (five calls in six on the benchmark's camera-like scene):
    // a trace reaches a run through every row beside a run of the column
    // next to it, and neighbouring runs mostly overlap.
    static std::uint64_t runsThrough(std::uint64_t x, std::uint64_t s) {
        const std::uint64_t up = (x & ~(x + s)) | s;
        const std::uint64_t lowestSeeds = up & ~(up << 1);
        if (!(x & lowestSeeds >> 1)) return up;
        std::uint64_t down = s, through = x;
        for (int shift = 1; shift < 64; shift *= 2) {
            down |= through & (down >> shift);
            through &= through >> shift;
        }
        return up | down;
    }

    struct Visit {
        std::size_t word;
        std::uint64_t reached; // none: nothing to visit
    };

    // Marks the runs of word w through the pixels `reached` and passes the
    // rows beside them on to the words around. Returns the word on the
    // right, or failing that the one on the left, with the pixels reached
    // in it, when that word is not waiting already, for the caller to visit
    // next; those pixels are not gathered in `seeds`.
    Visit mark(std::size_t w, std::uint64_t reached, std::size_t& stacked) {
        std::uint64_t x = load(open_, w);
        if (firstOpen_) x &= load(firstOpen_, w);
        reached &= x; // some may have been marked since they were reached
        if (!reached) return {w, 0};
        const std::uint64_t runs = runsThrough(x, reached);
        std::atomic_ref(open_[w]).store(x & ~runs, std::memory_order_relaxed);
        const std::uint64_t beside = runs | runs << 1 | runs >> 1;
        const std::uint64_t left = load(open_, w - 1) & beside;
        const std::uint64_t right = load(open_, w + 1) & beside;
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
        if (right && !seeds_[w + 1]) {
            gather(w - 1, left, stacked);
            return {w + 1, right};
        }
        gather(w + 1, right, stacked);
        if (left && !seeds_[w - 1]) return {w - 1, left};
        gather(w - 1, left, stacked);
        return {w, 0};
    }

    // Gathers the pixels of word v among `rows` that are still open, and
    // stacks the word if it is not waiting already.
    void reach(std::size_t v, std::uint64_t rows, std::size_t& stacked) {
        gather(v, load(open_, v) & rows, stacked);
    }
    // The same for open pixels of word v found already.
    void gather(std::size_t v, std::uint64_t open, std::size_t& stacked) {
        if (!open) return;
        if (!seeds_[v]) stack_[stacked++] = static_cast<std::int32_t>(v);
        seeds_[v] |= open;
    }

    std::uint64_t* const open_;
    std::uint64_t* const firstOpen_;
    std::uint64_t* const seeds_;
    std::int32_t* const stack_;
    const std::size_t band_; // from a word to the one 64 rows further down
};

// Writes the edges of columns [x0, x1). In the second band's columns an
// edge is a pixel that either band marked: one that the second band left
// unmarked (in `strong`, see traceBand) and the first left open is not.
void renderColumns(const Kernels& kernels, const FrameMaps& maps, int x0, int x1, bool secondBand,
                   std::uint8_t* out) {
    std::uint64_t block[64];
    for (int xb = x0; xb < x1; xb += 64) {
        const int columns = std::min(x1 - xb, 64);
        for (std::size_t k = 0; k < maps.bitWords; ++k) {
            std::uint64_t any = 0;
            const std::size_t first = maps.word(xb, static_cast<int>(64 * k));
            for (int c = 0; c < 64; ++c) {
                const std::size_t w = first + c;
                block[c] = c >= columns ? 0
                           : secondBand ? maps.edges[w] & ~(maps.strong[w] & maps.above[w])
                                        : maps.edges[w];
                any |= block[c];
            }
            if (!any) continue;
            kernels.transposeBits(block);
            const int rows = std::min(64, maps.height - static_cast<int>(64 * k));
            (columns == 64 ? kernels : scalarKernels())
                .writeEdgeRows(block, rows, out + 64 * k * maps.rowBytes + 3 * xb, maps.rowBytes);
        }
    }
}

template <class Ready> void waitFor(Ready ready) {
    while (!ready())
        std::this_thread::yield();
}

} // namespace

void classifyColumns(const Kernels& kernels, FrameMaps& maps, Thresholds thresholds, int band,
                     int x0, int x1) {
    if (x0 >= x1) return;
    for (int x = x0; x < x1; ++x)
        kernels.classify(maps.magnitude + maps.index(x, 0), static_cast<int>(maps.columnStride),
                         thresholds.low, thresholds.high, maps.above + x, maps.strong + x,
                         static_cast<std::size_t>(maps.width));
    // Every pixel above low is a candidate edge until the scan passes it
    // unmarked.
    for (std::size_t k = 0; k < maps.bitWords; ++k) {
        const std::size_t first = maps.word(x0, static_cast<int>(64 * k));
        const std::size_t bytes = (x1 - x0) * sizeof(std::uint64_t);
        std::memcpy(maps.edges + first, maps.above + first, bytes);
        if (band == 1) std::memcpy(maps.secondAbove + first, maps.above + first, bytes);
    }
}

void traceBand(FrameMaps& maps, int band, int x0, int x1, TraceProgress& progress) {
    Tracer tracer(maps, band);
    std::uint64_t* const open = band == 0 ? maps.above : maps.secondAbove;
    // The scan for seeds, in scan order. It passes over the pixels before
    // each seed by clearing them from the open bitmap, as the written scan
    // zeroes them, so no trace enters a pixel before its seed; the seeds
    // that an earlier trace marked are passed over with the rest. A trace
    // marks a pixel by clearing it from the open bitmap alone; the edges
    // are settled a word at a time, as the scan leaves the word.
    for (int x = x0; x < x1; ++x) {
        for (std::size_t k = 0; k < maps.bitWords; ++k) {
            const std::size_t w = maps.word(x, static_cast<int>(64 * k));
            std::uint64_t passed = 0; // unmarked when the scan passed them
            for (std::uint64_t seeds = maps.strong[w] & open[w]; seeds;) {
                const std::uint64_t seed = std::uint64_t{1} << std::countr_zero(seeds);
                passed |= open[w] & (seed - 1);
                open[w] &= ~(seed - 1);
                tracer.trace(w, seed);
                // A seed of the second band may be the first band's edge
                // already, which its trace does not enter; it is an edge
                // either way.
                open[w] &= ~seed;
                seeds = maps.strong[w] & open[w];
            }
            // Nothing enters a passed word again. The first band's edges
            // there are final; the second band keeps the pixels it did not
            // mark where its seeds are no longer needed, for renderEdges to
            // weigh against what the first band marked.
            if (band == 0)
                maps.edges[w] &= ~(passed | open[w]);
            else
                maps.strong[w] = passed | open[w];
            open[w] = 0;
        }
    }
    (band == 0 ? progress.firstDone : progress.secondDone).store(true, std::memory_order_release);
}

void renderEdges(const Kernels& kernels, const FrameMaps& maps, int split, int band,
                 TraceProgress& progress, std::uint8_t* out) {
    const auto done = [&](const std::atomic<bool>& flag) {
        return flag.load(std::memory_order_acquire);
    };
    if (band == 0) {
        waitFor([&] { return done(progress.firstDone); });
        renderColumns(kernels, maps, 2, split, false, out);
    } else {
        waitFor([&] { return done(progress.firstDone) && done(progress.secondDone); });
        renderColumns(kernels, maps, split, maps.width - 2, true, out);
    }
}

} // namespace kvcanny::detail
