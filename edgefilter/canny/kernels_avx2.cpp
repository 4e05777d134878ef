// AVX2 versions of the inner loops. Columns shorter than a step go to the
// scalar table.
#include "direction.h"
#include "kernels_x86.h"

#include <bit>

namespace kvcanny::detail {

#if KVCANNY_HAVE_X86
using namespace x86;

namespace {

// The green bytes of 16 packed BGR pixels.
KV_AVX2 inline __m128i greenOf16(const std::uint8_t* p) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i fromA =
        _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i fromB = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
    const __m128i fromC =
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, fromA), _mm_shuffle_epi8(b, fromB)),
                        _mm_shuffle_epi8(c, fromC));
}

// rows[i] holds 16 bytes of row i; afterwards rows[c] holds column c.
KV_AVX2 inline void transpose16x16(__m128i rows[16]) {
    __m128i t[16], u[16], v[16];
    for (int i = 0; i < 8; ++i) {
        t[2 * i] = _mm_unpacklo_epi8(rows[2 * i], rows[2 * i + 1]);
        t[2 * i + 1] = _mm_unpackhi_epi8(rows[2 * i], rows[2 * i + 1]);
    }
    for (int g = 0; g < 4; ++g) { // rows 4g .. 4g+3
        const __m128i* p = t + 4 * g;
        u[4 * g + 0] = _mm_unpacklo_epi16(p[0], p[2]);
        u[4 * g + 1] = _mm_unpackhi_epi16(p[0], p[2]);
        u[4 * g + 2] = _mm_unpacklo_epi16(p[1], p[3]);
        u[4 * g + 3] = _mm_unpackhi_epi16(p[1], p[3]);
    }
    for (int h = 0; h < 2; ++h) { // rows 8h .. 8h+7
        const __m128i* p = u + 8 * h;
        for (int k = 0; k < 4; ++k) {
            v[8 * h + 2 * k] = _mm_unpacklo_epi32(p[k], p[k + 4]);
            v[8 * h + 2 * k + 1] = _mm_unpackhi_epi32(p[k], p[k + 4]);
        }
    }
    for (int k = 0; k < 8; ++k) {
        rows[2 * k] = _mm_unpacklo_epi64(v[k], v[8 + k]);
        rows[2 * k + 1] = _mm_unpackhi_epi64(v[k], v[8 + k]);
    }
}

// Blocks of 16 x 16 pixels, row block by row block: each row is read from
// start to end as the memory prefetchers expect, while the 16 rows of a
// block stay in the first-level cache.
KV_AVX2 void transposeGreen(const std::uint8_t* frame, std::ptrdiff_t rowStep, int x0, int x1,
                            int rows, std::uint8_t* gt, std::size_t columnStride) {
    const int xEnd = x0 + (x1 - x0) / 16 * 16;
    int y = 0;
    for (; y + 16 <= rows; y += 16)
        for (int x = x0; x < xEnd; x += 16) {
            const std::uint8_t* pixels = frame + y * rowStep + 3 * std::ptrdiff_t{x};
            __m128i block[16];
            for (int i = 0; i < 16; ++i)
                block[i] = greenOf16(pixels + i * rowStep);
            transpose16x16(block);
            for (int c = 0; c < 16; ++c)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(gt + (x - x0 + c) * columnStride + y),
                                 block[c]);
        }
    // The rows below the last whole block, and the columns right of it.
    for (int x = x0; x < xEnd; ++x)
        for (int r = y; r < rows; ++r)
            gt[(x - x0) * columnStride + r] = frame[r * rowStep + 3 * std::ptrdiff_t{x} + 1];
    scalarKernels().transposeGreen(frame, rowStep, xEnd, x1, rows, gt + (xEnd - x0) * columnStride,
                                   columnStride);
}

// (A w + S 3 + C u) / n for four lanes, in the order the scalar form uses.
KV_AVX2 inline __m128i smoothQuarter(__m128i a, __m128i s, __m128i c) {
    const __m256d outer = _mm256_mul_pd(_mm256_cvtepi32_pd(a), _mm256_set1_pd(kOuterShare));
    const __m256d inner = _mm256_mul_pd(_mm256_cvtepi32_pd(s), _mm256_set1_pd(kInnerShare));
    const __m256d centre = _mm256_mul_pd(_mm256_cvtepi32_pd(c), _mm256_set1_pd(kCentreShare));
    return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_add_pd(outer, inner), centre));
}

// E (see smoothing.h) of the eight lanes whose difference pairs these are.
KV_AVX2 inline __m256i offsetOf(__m256i pairs) {
    return _mm256_add_epi32(
        _mm256_slli_epi32(_mm256_madd_epi16(pairs, _mm256_set1_epi32(kOffsetHighWeights)), 8),
        _mm256_madd_epi16(pairs, _mm256_set1_epi32(kOffsetLowWeights)));
}
// All ones in the lanes in doubt.
KV_AVX2 inline __m256i inDoubt(__m256i e) {
    return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_add_epi32(e, _mm256_set1_epi32(kOffsetSlack)),
                                               _mm256_set1_epi32(kOffsetDoubtBits)),
                              _mm256_setzero_si256());
}

// The centres of 32 lanes from i as bytes, in lane order.
KV_AVX2 inline __m256i centreBytes(const std::uint8_t* const taps[5], int i, __m256i, __m256i) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps[2] + i));
}
KV_AVX2 inline __m256i centreBytes(const std::uint16_t* const[5], int, __m256i c0, __m256i c1) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(c0, c1), 0xd8);
}

// 16 lanes in the integer form: C + (E >> 23), which balanced lanes (E = 0)
// must still lower where their centre drops.
struct Integer16 {
    __m256i centre, sum, balanced;
    bool unsure; // a lane in doubt that is not balanced: the double form decides
};
template <class Tap> KV_AVX2 inline Integer16 integerForm(const Tap* const taps[5], int i) {
    const TapSums t = tapSums(taps, i);
    const __m256i twiceCentre = _mm256_add_epi16(t.centre, t.centre);
    const __m256i da = _mm256_sub_epi16(t.outer, twiceCentre);
    const __m256i ds = _mm256_sub_epi16(t.inner, twiceCentre);
    // The pairs interleave within each 128-bit half; packing restores the order.
    const __m256i pairs0 = _mm256_unpacklo_epi16(da, ds), pairs1 = _mm256_unpackhi_epi16(da, ds);
    const __m256i e0 = offsetOf(pairs0), e1 = offsetOf(pairs1);
    const __m256i balanced0 = _mm256_cmpeq_epi32(pairs0, _mm256_setzero_si256());
    const __m256i balanced1 = _mm256_cmpeq_epi32(pairs1, _mm256_setzero_si256());
    return {t.centre,
            _mm256_add_epi16(t.centre, _mm256_packs_epi32(_mm256_srai_epi32(e0, kOffsetBits),
                                                          _mm256_srai_epi32(e1, kOffsetBits))),
            _mm256_packs_epi32(balanced0, balanced1),
            !_mm256_testc_si256(balanced0, inDoubt(e0)) ||
                !_mm256_testc_si256(balanced1, inDoubt(e1))};
}

// 32 lanes a step, in two registers of 16: the balanced-taps table is
// looked up once for both, in bytes. Without a branch: flat picture areas,
// where taps balance, are as patchy as the picture.
template <class Tap>
KV_AVX2 void smooth(const Tap* const taps[5], std::uint16_t* out, int n,
                    const SmoothingTables& tables) {
    if (n < 32) return smoothWith(scalarKernels(), taps, out, n, tables);
    const DropTable drop = dropTableOf(tables);
    for (int i = 0; i < n; i = nextStep<32>(i, n)) {
        const Integer16 a = integerForm(taps, i), b = integerForm(taps, i + 16);
        const __m256i drops = dropBytes(centreBytes(taps, i, a.centre, b.centre), drop);
        const __m256i dropA = _mm256_cvtepi8_epi16(lowHalf(drops));
        const __m256i dropB = _mm256_cvtepi8_epi16(highHalf(drops));
        const __m256i resultA = a.unsure
                                    ? smoothExactly(taps, i, drop)
                                    : _mm256_add_epi16(a.sum, _mm256_and_si256(dropA, a.balanced));
        const __m256i resultB = b.unsure
                                    ? smoothExactly(taps, i + 16, drop)
                                    : _mm256_add_epi16(b.sum, _mm256_and_si256(dropB, b.balanced));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), resultA);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16), resultB);
    }
}

// A product below 2^32 (here s^2 or 2 g^2, both below 2^23) as its two
// 16-bit halves.
struct Square {
    __m256i low, high;
};
KV_AVX2 inline Square product(__m256i a, __m256i b) {
    return {_mm256_mullo_epi16(a, b), _mm256_mulhi_epu16(a, b)};
}

// Lanes where s^2 < 2 g^2, that is g > s / sqrt 2, as the AVX-512 kernel
// decides them: the low halves' borrow (an unsigned comparison, as signed
// with the sign bits flipped) taken from the difference of the high ones,
// whose sign decides. Multiplications instead of interleaving and packing
// shuffles, which many processors run on a single port. With orEqual, the
// lanes where s^2 <= 2 g^2: those where s^2 - 2 g^2 - 1 is negative, whose
// low half borrows unless s^2's is above 2 g^2's. For s > 0 the two are the
// same (no integer pair ties); s = 0 counts as dominated.
template <bool orEqual> KV_AVX2 inline __m256i dominates(const Square& sSquared, __m256i g) {
    const Square twiceGSquared = product(g, _mm256_add_epi16(g, g));
    const __m256i signBit = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i sLow = _mm256_xor_si256(sSquared.low, signBit);
    const __m256i gLow = _mm256_xor_si256(twiceGSquared.low, signBit);
    const __m256i high = _mm256_sub_epi16(sSquared.high, twiceGSquared.high);
    if constexpr (orEqual)
        return _mm256_cmpgt_epi16(_mm256_set1_epi16(1),
                                  _mm256_sub_epi16(high, _mm256_cmpgt_epi16(sLow, gLow)));
    return _mm256_srai_epi16(_mm256_add_epi16(high, _mm256_cmpgt_epi16(gLow, sLow)), 15);
}

// The Sobel gradients of 16 lanes, and what their direction code is made
// from: horizontal and vertical as lane masks, and a value whose sign says
// whether the gradient falls (Gx and Gy of opposite signs).
struct Gradient16 {
    __m256i horizontal, vertical, fallingSign;
};
KV_AVX2 inline Gradient16 gradient16(const std::uint16_t* left, const std::uint16_t* mid,
                                     const std::uint16_t* right, std::int16_t* magnitude) {
    const __m256i lm = tapLanes(left - 1), l0 = tapLanes(left), lp = tapLanes(left + 1);
    const __m256i rm = tapLanes(right - 1), r0 = tapLanes(right), rp = tapLanes(right + 1);
    const __m256i mm = tapLanes(mid - 1), mp = tapLanes(mid + 1);
    // The corners enter both: Gx = 2 (r0 - l0) + a + b, Gy = 2 (mp - mm) + a - b.
    const __m256i a = _mm256_sub_epi16(rp, lm), b = _mm256_sub_epi16(rm, lp);
    const __m256i gx =
        _mm256_add_epi16(_mm256_slli_epi16(_mm256_sub_epi16(r0, l0), 1), _mm256_add_epi16(a, b));
    const __m256i gy =
        _mm256_add_epi16(_mm256_slli_epi16(_mm256_sub_epi16(mp, mm), 1), _mm256_sub_epi16(a, b));
    const __m256i ax = _mm256_abs_epi16(gx), ay = _mm256_abs_epi16(gy);
    const __m256i s = _mm256_add_epi16(ax, ay);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(magnitude), s);
    const Square sSquared = product(s, s);
    return {dominates<true>(sSquared, ax), dominates<false>(sSquared, ay),
            _mm256_xor_si256(gx, gy)};
}

// 32 lanes a step, so that the direction codes are worked out on bytes,
// 32 at a time, from the two halves' lane masks packed together.
KV_AVX2 void gradient(const std::uint16_t* left, const std::uint16_t* mid,
                      const std::uint16_t* right, std::int16_t* magnitude, std::uint8_t* direction,
                      int n) {
    if (n < 32) return scalarKernels().gradient(left, mid, right, magnitude, direction, n);
    for (int i = 0; i < n; i = nextStep<32>(i, n)) {
        const Gradient16 g0 = gradient16(left + i, mid + i, right + i, magnitude + i);
        const Gradient16 g1 =
            gradient16(left + i + 16, mid + i + 16, right + i + 16, magnitude + i + 16);
        // Packing keeps each 128-bit half's lanes apart; one permutation of
        // the codes restores their order. Saturation keeps the signs.
        const __m256i horizontal = _mm256_packs_epi16(g0.horizontal, g1.horizontal);
        const __m256i vertical = _mm256_packs_epi16(g0.vertical, g1.vertical);
        const __m256i falling = _mm256_cmpgt_epi8(
            _mm256_setzero_si256(), _mm256_packs_epi16(g0.fallingSign, g1.fallingSign));
        const __m256i straight = _mm256_or_si256(horizontal, vertical);
        // kRising = 1, kVertical = 2, kFalling = 3 = kRising | kVertical.
        const __m256i code = _mm256_or_si256(
            _mm256_andnot_si256(straight, _mm256_set1_epi8(kRising)),
            _mm256_and_si256(_mm256_or_si256(vertical, _mm256_andnot_si256(straight, falling)),
                             _mm256_set1_epi8(kVertical)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(direction + i),
                            _mm256_permute4x64_epi64(code, 0xd8));
    }
}

// One bit per 16-bit lane of two lane masks, the lanes of `low` first.
KV_AVX2 inline std::uint32_t laneBits32(__m256i low, __m256i high) {
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(low, high), 0xd8)));
}

// The lane mask of the low 16 bits of `bits`.
KV_AVX2 inline __m256i laneMask(unsigned bits) {
    const __m256i laneBit = _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048,
                                              4096, 8192, 16384, -32768);
    const __m256i selected = _mm256_and_si256(_mm256_set1_epi16(static_cast<short>(bits)), laneBit);
    return _mm256_cmpeq_epi16(selected, laneBit);
}

// Byte shuffles that move the 16-bit lanes picked by an 8-bit mask to the
// front, in order.
struct CompressTable {
    alignas(16) std::uint8_t shuffle[256][16];
    constexpr CompressTable() : shuffle{} {
        for (int mask = 0; mask < 256; ++mask) {
            int out = 0;
            for (int lane = 0; lane < 8; ++lane)
                if (mask >> lane & 1) {
                    shuffle[mask][out++] = static_cast<std::uint8_t>(2 * lane);
                    shuffle[mask][out++] = static_cast<std::uint8_t>(2 * lane + 1);
                }
            while (out < 16)
                shuffle[mask][out++] = 0x80;
        }
    }
};
constexpr CompressTable kCompress;

// Appends the lanes of v picked by mask to out; returns how many.
KV_AVX2 inline int compress8(__m128i v, unsigned mask, std::int16_t* out) {
    const __m128i shuffle =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kCompress.shuffle[mask]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, shuffle));
    return std::popcount(mask);
}

// Appends the lanes of lo (0 to 15) and hi (16 to 31) picked by mask to out;
// returns how many.
KV_AVX2 inline int compress32(__m256i lo, __m256i hi, std::uint32_t mask, std::int16_t* out) {
    std::int16_t* const start = out;
    out += compress8(lowHalf(lo), mask & 0xff, out);
    out += compress8(highHalf(lo), mask >> 8 & 0xff, out);
    out += compress8(lowHalf(hi), mask >> 16 & 0xff, out);
    out += compress8(highHalf(hi), mask >> 24, out);
    return static_cast<int>(out - start);
}

// Thinning 32 lanes at a time, in two registers of 16: the lane masks of
// both become one 32-bit word, so the chains are settled, and the step's
// bookkeeping done, once per 32 lanes.
class Thinning32 {
public:
    KV_AVX2 Thinning32(const std::int16_t* prev, std::int16_t* cur, const std::int16_t* next,
                       const std::uint8_t* direction, int countFrom, std::int32_t* histogram)
        : prev_(prev), cur_(cur), next_(next), direction_(direction),
          countAbove_(_mm256_set1_epi16(static_cast<short>(countFrom - 1))), batch_(histogram) {}

    // Thins the lanes `fresh` of the 32 from i; the others are thinned
    // already (the last step overlaps the one before). Each lane compares
    // with its neighbour not yet thinned (ahead) and, but for the first
    // fresh lane of a step that does not follow straight on, with one not
    // thinned either (behind): for vertical codes that is the lane above,
    // and resolveChains settles whether it still holds its value. A step
    // that follows straight on (kFollows) chains its lane 0 to the previous
    // step's last lane through that lane's value before thinning and one
    // carried bit, so no step waits on the one before's vector results.
    template <bool kFollows> KV_AVX2 inline void step(int i, std::uint32_t fresh) {
        const __m256i m0 = load16(cur_ + i), m1 = load16(cur_ + i + 16);
        const __m256i above0 =
            kFollows ? _mm256_alignr_epi8(m0, _mm256_permute2x128_si256(previous_, m0, 0x21), 14)
                     : load16(cur_ + i - 1);
        const __m256i above1 = _mm256_alignr_epi8(m1, _mm256_permute2x128_si256(m0, m1, 0x21), 14);
        const __m256i c0 = _mm256_cvtepu8_epi16(load(direction_ + i));
        const __m256i c1 = _mm256_cvtepu8_epi16(load(direction_ + i + 16));
        const Comparison h0 = compare(i, m0, above0, c0), h1 = compare(i + 16, m1, above1, c1);
        const std::uint32_t decided = ~laneBits32(_mm256_or_si256(h0.belowAhead, h0.belowBehind),
                                                  _mm256_or_si256(h1.belowAhead, h1.belowBehind)) &
                                      fresh;
        // A vertical lane beaten only by the lane above survives exactly when
        // that lane was suppressed, since a suppressed lane reads as 0.
        const std::uint32_t chainable = kFollows ? fresh : fresh & (fresh - 1);
        const std::uint32_t chained = laneBits32(h0.chained, h1.chained) & chainable;
        const std::uint32_t keep = resolveChains(decided, chained, kFollows ? lastKept_ : 0);
        lastKept_ = keep >> 31;
        previous_ = m1;
        const std::uint32_t unchanged = ~fresh;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cur_ + i),
                            _mm256_and_si256(m0, laneMask(keep | unchanged)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cur_ + i + 16),
                            _mm256_and_si256(m1, laneMask((keep | unchanged) >> 16)));
        survivors_ += std::popcount(keep);
        // Which lanes count is worked out from the magnitudes before
        // thinning, alongside the comparisons, so that only one and-step
        // waits for the chains to settle.
        const std::uint32_t counted =
            laneBits32(_mm256_cmpgt_epi16(m0, countAbove_), _mm256_cmpgt_epi16(m1, countAbove_)) &
            keep;
        batch_.add(compress32(m0, m1, counted, batch_.next()));
    }

    int finish() {
        batch_.flush();
        return survivors_;
    }

private:
    struct Comparison {
        __m256i belowAhead, belowBehind, chained;
    };

    // The 16 lanes from i against their neighbours along their codes.
    KV_AVX2 inline Comparison compare(int i, __m256i m, __m256i above, __m256i code) const {
        const __m256i rising = _mm256_cmpeq_epi16(code, _mm256_set1_epi16(kRising));
        const __m256i vertical = _mm256_cmpeq_epi16(code, _mm256_set1_epi16(kVertical));
        const __m256i falling = _mm256_cmpeq_epi16(code, _mm256_set1_epi16(kFalling));
        __m256i ahead = load16(next_ + i), behind = load16(prev_ + i);
        ahead = _mm256_blendv_epi8(ahead, load16(next_ + i + 1), rising);
        behind = _mm256_blendv_epi8(behind, load16(prev_ + i - 1), rising);
        ahead = _mm256_blendv_epi8(ahead, load16(cur_ + i + 1), vertical);
        behind = _mm256_blendv_epi8(behind, above, vertical);
        ahead = _mm256_blendv_epi8(ahead, load16(next_ + i - 1), falling);
        behind = _mm256_blendv_epi8(behind, load16(prev_ + i + 1), falling);
        const __m256i belowAhead = _mm256_cmpgt_epi16(ahead, m);
        const __m256i belowBehind = _mm256_cmpgt_epi16(behind, m);
        return {belowAhead, belowBehind,
                _mm256_andnot_si256(belowAhead, _mm256_and_si256(belowBehind, vertical))};
    }

    const std::int16_t* const prev_;
    std::int16_t* const cur_;
    const std::int16_t* const next_;
    const std::uint8_t* const direction_;
    const __m256i countAbove_; // magnitudes above this are counted
    __m256i previous_;         // the previous step's last 16 magnitudes before thinning
    std::uint32_t lastKept_ = 0;
    int survivors_ = 0;
    SurvivorBatch batch_;
};

KV_AVX2 int suppress(const std::int16_t* prev, std::int16_t* cur, const std::int16_t* next,
                     const std::uint8_t* direction, int n, int countFrom, std::int32_t* histogram) {
    if (n < 32)
        return scalarKernels().suppress(prev, cur, next, direction, n, countFrom, histogram);
    Thinning32 thinning(prev, cur, next, direction, countFrom, histogram);
    return thinColumn(thinning, n);
}

// The values in range packed a batch at a time, as the thinning packs its
// survivors, so that only they reach the histograms.
KV_AVX2 void countBelow(const std::int16_t* column, int n, int below, std::int32_t* histograms) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i limit = _mm256_set1_epi16(static_cast<short>(below));
    SurvivorBatch batch(histograms);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v0 = load16(column + i), v1 = load16(column + i + 16);
        const std::uint32_t inRange = laneBits32(
            _mm256_and_si256(_mm256_cmpgt_epi16(v0, zero), _mm256_cmpgt_epi16(limit, v0)),
            _mm256_and_si256(_mm256_cmpgt_epi16(v1, zero), _mm256_cmpgt_epi16(limit, v1)));
        batch.add(compress32(v0, v1, inRange, batch.next()));
    }
    batch.flush();
    scalarKernels().countBelow(column + i, n - i, below, histograms);
}

// 32 lanes' comparisons as 32 bits in lane order.
KV_AVX2 inline std::uint32_t bitsAbove(const std::int16_t* p, __m256i limit) {
    return laneBits32(_mm256_cmpgt_epi16(load16(p), limit),
                      _mm256_cmpgt_epi16(load16(p + 16), limit));
}

KV_AVX2 void classify(const std::int16_t* column, int n, int low, int high, std::uint64_t* above,
                      std::uint64_t* strong, std::size_t stride) {
    const __m256i lowLimit = _mm256_set1_epi16(static_cast<short>(low));
    const __m256i highLimit = _mm256_set1_epi16(static_cast<short>(high));
    for (int i = 0; i < n; i += 64) {
        std::uint64_t a = bitsAbove(column + i, lowLimit), s = bitsAbove(column + i, highLimit);
        if (i + 32 < n) {
            a |= std::uint64_t{bitsAbove(column + i + 32, lowLimit)} << 32;
            s |= std::uint64_t{bitsAbove(column + i + 32, highLimit)} << 32;
        }
        above[i / 64 * stride] = a;
        strong[i / 64 * stride] = s;
    }
}

// The portable table's exchanges four words at a time: from distance 32 down
// to 4 between whole vectors, at 2 and 1 between the lanes of each vector.
KV_AVX2 void transposeBits(std::uint64_t a[64]) {
    __m256i v[16];
    for (int i = 0; i < 16; ++i)
        v[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 4 * i));
    std::uint64_t mask = 0x00000000ffffffffu;
    for (int j = 32; j >= 4; j >>= 1, mask ^= mask << j) {
        const __m256i m = _mm256_set1_epi64x(static_cast<long long>(mask));
        const __m128i shift = _mm_cvtsi32_si128(j);
        const int d = j / 4; // in vectors
        for (int k = 0; k < 16; k = ((k | d) + 1) & ~d) {
            const __m256i t =
                _mm256_and_si256(_mm256_xor_si256(_mm256_srl_epi64(v[k], shift), v[k | d]), m);
            v[k] = _mm256_xor_si256(v[k], _mm256_sll_epi64(t, shift));
            v[k | d] = _mm256_xor_si256(v[k | d], t);
        }
    }
    // Distance 2 pairs lanes 0 and 1 with 2 and 3; distance 1, lanes 0 and 2
    // with 1 and 3. t is worked out in the first lane of each pair, and
    // each pair's second lane takes it by the same swap that brought in
    // its value.
    const long long m2 = 0x3333333333333333, m1 = 0x5555555555555555;
    const __m256i mask2 = _mm256_setr_epi64x(m2, m2, 0, 0),
                  mask1 = _mm256_setr_epi64x(m1, 0, m1, 0);
    for (__m256i& w : v) {
        __m256i t = _mm256_and_si256(
            _mm256_xor_si256(_mm256_srli_epi64(w, 2), _mm256_permute4x64_epi64(w, 0x4e)), mask2);
        w = _mm256_xor_si256(
            w, _mm256_or_si256(_mm256_slli_epi64(t, 2), _mm256_permute4x64_epi64(t, 0x4e)));
        t = _mm256_and_si256(
            _mm256_xor_si256(_mm256_srli_epi64(w, 1), _mm256_shuffle_epi32(w, 0x4e)), mask1);
        w = _mm256_xor_si256(
            w, _mm256_or_si256(_mm256_slli_epi64(t, 1), _mm256_shuffle_epi32(t, 0x4e)));
    }
    for (int i = 0; i < 16; ++i)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + 4 * i), v[i]);
}

// 32 bytes, all ones where their bit of `bits` is set.
KV_AVX2 inline __m256i byteMask(std::uint32_t bits) {
    const __m256i byteOfBit = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                               2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i bitValue = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
    const __m256i spread =
        _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), byteOfBit);
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bitValue), bitValue);
}

KV_AVX2 void writeEdgeRows(const std::uint64_t* rows, int count, std::uint8_t* first,
                           std::size_t rowBytes) {
    for (int r = 0; r < count; ++r) {
        if (!rows[r]) continue;
        std::uint64_t bytes[3];
        pixelBytes(rows[r], bytes);
        auto* row = reinterpret_cast<__m256i*>(first + r * rowBytes);
        for (int j = 0; j < 3; ++j) {
            _mm256_storeu_si256(row + 2 * j, byteMask(static_cast<std::uint32_t>(bytes[j])));
            _mm256_storeu_si256(row + 2 * j + 1,
                                byteMask(static_cast<std::uint32_t>(bytes[j] >> 32)));
        }
    }
}

} // namespace

template <class Tap>
KV_AVX2 __m256i x86::smoothExactly(const Tap* const taps[5], int i, const DropTable& drop) {
    const TapSums t = tapSums(taps, i);
    const __m256i a = t.outer, s = t.inner, c = t.centre;
    const __m256i a0 = _mm256_cvtepi16_epi32(lowHalf(a)), a1 = _mm256_cvtepi16_epi32(highHalf(a));
    const __m256i s0 = _mm256_cvtepi16_epi32(lowHalf(s)), s1 = _mm256_cvtepi16_epi32(highHalf(s));
    const __m256i c0 = _mm256_cvtepi16_epi32(lowHalf(c)), c1 = _mm256_cvtepi16_epi32(highHalf(c));
    const __m256i r0 = _mm256_setr_m128i(smoothQuarter(lowHalf(a0), lowHalf(s0), lowHalf(c0)),
                                         smoothQuarter(highHalf(a0), highHalf(s0), highHalf(c0)));
    const __m256i r1 = _mm256_setr_m128i(smoothQuarter(lowHalf(a1), lowHalf(s1), lowHalf(c1)),
                                         smoothQuarter(highHalf(a1), highHalf(s1), highHalf(c1)));
    const __m256i result = _mm256_permute4x64_epi64(_mm256_packs_epi32(r0, r1), 0xd8);
    const __m256i twiceCentre = _mm256_add_epi16(c, c);
    const __m256i balanced =
        _mm256_and_si256(_mm256_cmpeq_epi16(a, twiceCentre), _mm256_cmpeq_epi16(s, twiceCentre));
    const __m256i drops = dropBytes(_mm256_zextsi128_si256(bytesOf(c)), drop);
    return _mm256_blendv_epi8(result, _mm256_add_epi16(c, _mm256_cvtepi8_epi16(lowHalf(drops))),
                              balanced);
}
template __m256i x86::smoothExactly(const std::uint8_t* const[5], int, const DropTable&);
template __m256i x86::smoothExactly(const std::uint16_t* const[5], int, const DropTable&);

const Kernels* avx2Kernels() {
    static const Kernels kernels{.name = "avx2",
                                 .transposeGreen = transposeGreen,
                                 .smoothBytes = smooth<std::uint8_t>,
                                 .smoothWords = smooth<std::uint16_t>,
                                 .gradient = gradient,
                                 .suppress = suppress,
                                 .countBelow = countBelow,
                                 .classify = classify,
                                 .transposeBits = transposeBits,
                                 .writeEdgeRows = writeEdgeRows};
    // The bit manipulation extensions came with AVX2 on every processor
    // line; the kernels' scalar mask arithmetic is built with them.
    const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                           __builtin_cpu_supports("bmi2");
    return supported ? &kernels : nullptr;
}

#else

const Kernels* avx2Kernels() {
    return nullptr;
}

#endif

} // namespace kvcanny::detail
