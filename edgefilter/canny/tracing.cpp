#include "tracing.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

namespace kvcanny::detail {
namespace {

void clearBit(std::uint64_t* bits, std::int32_t id) {
    bits[id >> 6] &= ~(std::uint64_t{1} << (id & 63));
}

// Rows y - 1, y and y + 1 of pixel id's column: a window of three bits that
// lies at the same place in every column's words, since a column is a whole
// number of words. Whole aligned words are read, as they were written: a
// wider read straddling a fresh store would wait for that store to retire.
struct Window {
    explicit Window(std::int32_t id)
        : word((id - 1) >> 6), shift((id - 1) & 63), straddles(shift > 61) {}
    std::int32_t
        word; // in the column of id; another column's is `word` plus a multiple of bitWords
    int shift;
    bool straddles;

    unsigned read(const std::uint64_t* bits) const {
        std::uint64_t v = bits[word] >> shift;
        if (straddles) v |= bits[word + 1] << (64 - shift);
        return static_cast<unsigned>(v & 7);
    }
};

class Tracer {
public:
    Tracer(FrameMaps& maps, std::int32_t* work)
        : maps_(maps), work_(work), b_(maps.bitStride),
          words_(static_cast<std::ptrdiff_t>(maps.bitWords)) {
        // Bit j of a neighbourhood: column j / 3 - 1, row j % 3 - 1.
        for (int j = 0; j < 9; ++j)
            offset_[j] = (j / 3 - 1) * b_ + (j % 3 - 1);
    }

    // Everything 8-connected to seed through unmarked pixels after it in scan
    // order that are above low. Interior pixels have all three columns
    // around them, whose bits outside the interior are 0.
    //
    // Edges are mostly chains one pixel wide, so a walk goes straight on to
    // the first neighbour that joins and keeps any others on a stack; the
    // next pixel never waits for a round trip through memory. Two heads walk
    // at once, typically the two ways along the edge through the seed: each
    // step waits on its own loads, and the processor overlaps the two. What
    // a trace marks does not depend on the order of its steps.
    void trace(std::int32_t seed) {
        std::uint64_t* const above = maps_.above;
        clearBit(above, seed);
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
                const Window window(p);
                unsigned joining = window.read(above - words_) | window.read(above) << 3 |
                                   window.read(above + words_) << 6;
                if (p - seed <= b_ + 1) joining &= afterSeed(p, seed);
                if (joining) {
                    if (const unsigned others = joining & (joining - 1))
                        stacked = markAndStack(p, others, stacked);
                    head[h] = p + offset_[std::countr_zero(joining)];
                    clearBit(above, head[h]);
                } else if (stacked) {
                    head[h] = work_[--stacked];
                } else {
                    walking[h] = false;
                }
            }
        }
    }

private:
    // Marks the neighbours of p picked by bits and puts them on the stack.
    std::size_t markAndStack(std::int32_t p, unsigned bits, std::size_t stacked) {
        for (; bits; bits &= bits - 1) {
            const std::int32_t q = p + offset_[std::countr_zero(bits)];
            clearBit(maps_.above, q);
            work_[stacked++] = q;
        }
        return stacked;
    }

    // The neighbours of p that come after seed in scan order. The offsets
    // rise with j, so those are the bits from the first offset past
    // seed - p on.
    unsigned afterSeed(std::int32_t p, std::int32_t seed) const {
        const std::int32_t d = seed - p;
        const int before = (offset_[0] <= d) + (offset_[1] <= d) + (offset_[2] <= d) +
                           (offset_[3] <= d) + (offset_[4] <= d);
        return 0x1ffu << before;
    }

    FrameMaps& maps_;
    std::int32_t* const work_;
    const std::int32_t b_;       // bits per column
    const std::ptrdiff_t words_; // words per column
    std::int32_t offset_[9];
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
    const std::size_t words = maps.bitWords;
    std::uint64_t block[64];
    for (int xb = x0; xb < x1; xb += 64) {
        const int columns = std::min(x1 - xb, 64);
        for (std::size_t k = 0; k < words; ++k) {
            std::uint64_t any = 0;
            for (int c = 0; c < 64; ++c) {
                const std::size_t w = (xb + c) * words + k;
                block[c] = c < columns ? maps.aboveAtStart[w] & ~maps.above[w] : 0;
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
    const std::size_t words = maps.bitWords;
    for (int x = x0; x < x1; ++x) {
        std::uint64_t* above = maps.above + x * words;
        kernels.classify(maps.magnitude + maps.index(x, 0), static_cast<int>(maps.columnStride),
                         thresholds.low, thresholds.high, above, maps.strong + x * words);
        std::memcpy(maps.aboveAtStart + x * words, above, words * sizeof(std::uint64_t));
    }
}

void traceEdges(FrameMaps& maps, std::atomic<int>& finalColumns) {
    Tracer tracer(maps, maps.trace);
    const std::size_t words = maps.bitWords;
    // Seeds in scan order. Those an earlier trace has marked are passed over
    // a word at a time: most strong pixels lie on an edge that some earlier
    // seed already traced.
    for (int x = 2; x < maps.width - 2; ++x) {
        for (std::size_t w = x * words; w < (x + 1) * words; ++w)
            for (std::uint64_t seeds = maps.strong[w] & maps.above[w]; seeds;) {
                const int bit = std::countr_zero(seeds);
                tracer.trace(static_cast<std::int32_t>(64 * w + bit));
                seeds = maps.strong[w] & maps.above[w] & (~std::uint64_t{1} << bit);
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
