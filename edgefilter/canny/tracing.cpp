#include "tracing.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

namespace kvcanny::detail {
namespace {

// A trace works on vertical runs: the pixels above low that follow each
// other in one column. It marks a whole run at a time, by clearing it from
// `above`, and looks for the runs that touch it in the two columns beside
// it: those rows are the same bits of the words beside its own. Edges in a
// picture run every way, and noise forms clusters; a run averages two or
// three pixels, and is handled in about the time a single pixel would take.
class Tracer {
public:
    explicit Tracer(FrameMaps& maps)
        : above_(maps.above), work_(maps.trace), band_(static_cast<std::size_t>(maps.width)) {}

    // Everything 8-connected to seed through pixels that are above low and
    // neither marked nor passed by the scan: the runs still to look at wait
    // on a stack, each by one of its pixels, which is marked when it is put
    // there (so the stack never holds more than the frame has pixels).
    // Interior pixels have all three columns around them, and every bit
    // outside the interior is 0, so a run always ends inside the bitmaps.
    void trace(std::int32_t seed) {
        clear(seed);
        std::size_t stacked = 0;
        for (std::int32_t p = seed;;) {
            stacked = walkRun(p, stacked);
            if (!stacked) return;
            p = work_[--stacked];
        }
    }

private:
    // A place in the bitmaps: a word and a bit of it (row % 64).
    struct Place {
        std::size_t word;
        int bit;
    };

    void clear(std::int32_t id) { above_[id >> 6] &= ~(std::uint64_t{1} << (id & 63)); }

    // Marks the run through p (p itself already marked) and stacks one pixel
    // of every run beside it.
    std::size_t walkRun(std::int32_t p, std::size_t stacked) {
        const Place at{static_cast<std::size_t>(p >> 6), p & 63};
        const Place last = runEnd(at), first = runStart(at);
        for (std::size_t w = first.word;; w += band_) {
            above_[w] &= ~span(w == first.word ? first.bit : 0, w == last.word ? last.bit : 63);
            if (w == last.word) break;
        }
        // The rows beside the run, one more each way.
        const Place from =
            first.bit > 0 ? Place{first.word, first.bit - 1} : Place{first.word - band_, 63};
        const Place to =
            last.bit < 63 ? Place{last.word, last.bit + 1} : Place{last.word + band_, 0};
        for (std::size_t w = from.word;; w += band_) {
            const std::uint64_t rows =
                span(w == from.word ? from.bit : 0, w == to.word ? to.bit : 63);
            stacked = stackRuns(w - 1, rows, stacked);
            stacked = stackRuns(w + 1, rows, stacked);
            if (w == to.word) break;
        }
        return stacked;
    }

    // The last pixel of the run through `at`, going down the rows.
    Place runEnd(Place at) const {
        for (;;) {
            if (at.bit < 63) {
                at.bit += std::countr_one(above_[at.word] >> (at.bit + 1));
                if (at.bit < 63) return at;
            }
            if (!(above_[at.word + band_] & 1)) return at;
            at = {at.word + band_, 0};
        }
    }

    // The first pixel of the run through `at`, going up the rows.
    Place runStart(Place at) const {
        for (;;) {
            if (at.bit > 0) {
                at.bit -= std::countl_one(above_[at.word] << (64 - at.bit));
                if (at.bit > 0) return at;
            }
            if (!(above_[at.word - band_] >> 63)) return at;
            at = {at.word - band_, 63};
        }
    }

    // Bits first .. last.
    static std::uint64_t span(int first, int last) {
        return (~std::uint64_t{0} >> (63 - last)) & (~std::uint64_t{0} << first);
    }

    // Marks and stacks the first pixel of every run of word w within rows.
    std::size_t stackRuns(std::size_t w, std::uint64_t rows, std::size_t stacked) {
        std::uint64_t runs = above_[w] & rows;
        while (runs) {
            const std::uint64_t lowest = runs & (0 - runs);
            above_[w] &= ~lowest;
            work_[stacked++] = static_cast<std::int32_t>(64 * w + std::countr_zero(runs));
            runs &= runs + lowest; // the rest of this run
        }
        return stacked;
    }

    std::uint64_t* const above_;
    std::int32_t* const work_;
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
                tracer.trace(static_cast<std::int32_t>(64 * w + bit));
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
