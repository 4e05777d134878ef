#include "tracing.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

namespace kvcanny::detail {
namespace {

// A trace walks the bitmaps by bit number: bit b lies in word b / 64, the
// columns beside it 64 bits either way, the rows above and below one bit
// either way within a word and one band of words away across a word's ends.
class Tracer {
public:
    explicit Tracer(FrameMaps& maps)
        : maps_(maps), work_(maps.trace), band_(static_cast<std::int32_t>(maps.width) * 64) {
        // Bit j of a neighbourhood: column j / 3 - 1, row j % 3 - 1; the
        // second and third tables for pixels in a word's first and last row.
        for (int j = 0; j < 9; ++j) {
            const int dx = j / 3 - 1, dy = j % 3 - 1;
            offset_[0][j] = 64 * dx + dy;
            offset_[1][j] = 64 * dx + (dy < 0 ? 63 - band_ : dy);
            offset_[2][j] = 64 * dx + (dy > 0 ? band_ - 63 : dy);
        }
    }

    // Everything 8-connected to seed through pixels that are above low and
    // neither marked nor passed by the scan. Interior pixels have all three
    // columns and rows around them, whose bits outside the interior are 0.
    //
    // Edges are mostly chains one pixel wide, so a walk goes straight on to
    // the first neighbour that joins and keeps any others on a stack; the
    // next pixel never waits for a round trip through memory. Two heads walk
    // at once, typically the two ways along the edge through the seed: each
    // step waits on its own loads, and the processor overlaps the two. What
    // a trace marks does not depend on the order of its steps.
    void trace(std::int32_t seed) {
        mark(seed);
        std::int32_t head[2] = {seed, 0};
        bool walking[2] = {true, false};
        std::size_t stacked = 0;
        while (walking[0] || walking[1]) {
            for (int h = 0; h < 2; ++h) {
                if (!walking[h]) {
                    if (!stacked) continue;
                    head[h] = work_[--stacked];
                    walking[h] = true;
                }
                const std::int32_t p = head[h];
                const std::int32_t* offset;
                const unsigned joining = neighbours(p, offset);
                if (joining) {
                    if (const unsigned others = joining & (joining - 1))
                        stacked = markAndStack(p, others, offset, stacked);
                    head[h] = p + offset[std::countr_zero(joining)];
                    mark(head[h]);
                } else if (stacked) {
                    head[h] = work_[--stacked];
                } else {
                    walking[h] = false;
                }
            }
        }
    }

private:
    // The neighbours of p still above, as a neighbourhood mask, and the
    // offsets that lead to them. Whole aligned words are read, as they are
    // written: a wider read straddling a fresh store would wait for it.
    unsigned neighbours(std::int32_t p, const std::int32_t*& offset) const {
        const std::uint64_t* above = maps_.above + (p >> 6);
        const int row = p & 63;
        std::uint64_t left, mid, right;
        if (row - 1u < 62u) {
            left = above[-1] >> (row - 1);
            mid = above[0] >> (row - 1);
            right = above[1] >> (row - 1);
            offset = offset_[0];
        } else if (row == 0) {
            const std::uint64_t* up = above - band_ / 64;
            left = above[-1] << 1 | up[-1] >> 63;
            mid = above[0] << 1 | up[0] >> 63;
            right = above[1] << 1 | up[1] >> 63;
            offset = offset_[1];
        } else {
            const std::uint64_t* down = above + band_ / 64;
            left = above[-1] >> 62 | down[-1] << 2;
            mid = above[0] >> 62 | down[0] << 2;
            right = above[1] >> 62 | down[1] << 2;
            offset = offset_[2];
        }
        return static_cast<unsigned>((left & 7) | (mid & 7) << 3 | (right & 7) << 6);
    }

    void mark(std::int32_t bit) {
        const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
        maps_.above[bit >> 6] &= ~mask;
    }

    // Marks the neighbours of p picked by bits and puts them on the stack.
    std::size_t markAndStack(std::int32_t p, unsigned bits, const std::int32_t* offset,
                             std::size_t stacked) {
        for (; bits; bits &= bits - 1) {
            const std::int32_t q = p + offset[std::countr_zero(bits)];
            mark(q);
            work_[stacked++] = q;
        }
        return stacked;
    }

    FrameMaps& maps_;
    std::int32_t* const work_;
    const std::int32_t band_; // bits from a word to the one 64 rows further down
    std::int32_t offset_[3][9];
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
