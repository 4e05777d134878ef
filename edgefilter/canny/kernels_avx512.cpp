// AVX-512 versions of the smoothing, the gradient and the thinning: 32
// lanes of 16 bits (16 of 32 for the smoothing's sums) and comparisons that
// give bit masks directly. The other entries are the AVX2 table's.
#include "direction.h"
#include "kernels_x86.h"

#include <bit>
#include <cstdlib>
#include <string_view>

namespace kvcanny::detail {

#if KVCANNY_HAVE_X86
using namespace x86;

// GCC 12 flags the deliberately undefined upper halves inside its own
// AVX-512 conversion intrinsics as maybe-uninitialized; they are not read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define KV_AVX512 __attribute__((target("avx2,bmi,bmi2,avx512f,avx512bw,avx512vl")))
#define KV_AVX512_VBMI2                                                                            \
    __attribute__((target("avx2,bmi,bmi2,avx512f,avx512bw,avx512vl,avx512vbmi2")))

namespace {

// 32 taps from p, in 16-bit lanes.
KV_AVX512 inline __m512i tapLanes32(const std::uint8_t* p) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}
KV_AVX512 inline __m512i tapLanes32(const std::uint16_t* p) {
    return _mm512_loadu_si512(p);
}

// 32 lanes: the differences from twice the centre in 16 bits, E from their
// pairs in two registers of 32-bit lanes (the pairs interleave within each
// 128-bit block, and packing them back restores the lane order). The byte
// shuffles, conversions and mask comparisons share one execution port,
// which bounds this loop, so each test takes a single comparison.
template <class Tap>
KV_AVX512 void smooth(const Tap* const taps[5], std::uint16_t* out, int n,
                      const SmoothingTables& tables) {
    if (n < 32) return smoothWith(*avx2Kernels(), taps, out, n, tables);
    const DropTable drop = dropTableOf(tables);
    const __m512i dropWords = _mm512_loadu_si512(tables.balancedDropWords);
    const __m512i highWeights = _mm512_set1_epi32(kOffsetHighWeights),
                  lowWeights = _mm512_set1_epi32(kOffsetLowWeights),
                  slack = _mm512_set1_epi32(kOffsetSlack),
                  doubtBits = _mm512_set1_epi32(kOffsetDoubtBits), one = _mm512_set1_epi16(1);
    const Tap *t0 = taps[0], *t1 = taps[1], *t2 = taps[2], *t3 = taps[3], *t4 = taps[4];
    for (int i = 0; i < n; i = nextStep<32>(i, n)) {
        const __m512i c = tapLanes32(t2 + i), twiceCentre = _mm512_add_epi16(c, c);
        const __m512i da =
            _mm512_sub_epi16(_mm512_add_epi16(tapLanes32(t0 + i), tapLanes32(t4 + i)), twiceCentre);
        const __m512i ds =
            _mm512_sub_epi16(_mm512_add_epi16(tapLanes32(t1 + i), tapLanes32(t3 + i)), twiceCentre);
        const __m512i pairs0 = _mm512_unpacklo_epi16(da, ds),
                      pairs1 = _mm512_unpackhi_epi16(da, ds);
        const __m512i e0 =
            _mm512_add_epi32(_mm512_slli_epi32(_mm512_madd_epi16(pairs0, highWeights), 8),
                             _mm512_madd_epi16(pairs0, lowWeights));
        const __m512i e1 =
            _mm512_add_epi32(_mm512_slli_epi32(_mm512_madd_epi16(pairs1, highWeights), 8),
                             _mm512_madd_epi16(pairs1, lowWeights));
        // In doubt and not balanced: the double form decides.
        const __mmask16 unsure0 = _mm512_mask_testn_epi32_mask(
            _mm512_test_epi32_mask(pairs0, pairs0), _mm512_add_epi32(e0, slack), doubtBits);
        const __mmask16 unsure1 = _mm512_mask_testn_epi32_mask(
            _mm512_test_epi32_mask(pairs1, pairs1), _mm512_add_epi32(e1, slack), doubtBits);
        __m512i result;
        if (unsure0 | unsure1) {
            result = _mm512_inserti64x4(_mm512_castsi256_si512(smoothExactly(taps, i, drop)),
                                        smoothExactly(taps, i + 16, drop), 1);
        } else {
            const __m512i sum =
                _mm512_add_epi16(c, _mm512_packs_epi32(_mm512_srai_epi32(e0, kOffsetBits),
                                                       _mm512_srai_epi32(e1, kOffsetBits)));
            // Balanced taps give the centre, less one where the table says:
            // bit c / 32 of word c % 32 (the permutation reads the low five
            // bits of c). Blended without a branch: flat picture areas, where
            // taps balance, are as patchy as the picture.
            const __m512i d = _mm512_or_si512(da, ds);
            const __mmask32 balanced = _mm512_testn_epi16_mask(d, d);
            const __m512i drop = _mm512_and_si512(
                _mm512_srlv_epi16(_mm512_permutexvar_epi16(c, dropWords), _mm512_srli_epi16(c, 5)),
                one);
            result = _mm512_mask_sub_epi16(sum, balanced, sum, drop);
        }
        _mm512_storeu_si512(out + i, result);
    }
}

KV_AVX512 inline __m512i load32(const std::int16_t* p) {
    return _mm512_loadu_si512(p);
}

// A product below 2^32 (here s^2 or 2 g^2, both below 2^23) as its two
// 16-bit halves.
struct Square {
    __m512i low, high;
};
KV_AVX512 inline Square product(__m512i a, __m512i b) {
    return {_mm512_mullo_epi16(a, b), _mm512_mulhi_epu16(a, b)};
}

// Lanes where s^2 < 2 g^2, that is g > s / sqrt 2. The two squares are
// compared as 32-bit numbers from their halves: the low halves' borrow is
// taken from the difference of the high ones, whose sign then decides.
// Multiplications and a sign extraction instead of interleaving shuffles:
// the shuffles' one execution port is this loop's narrowest.
KV_AVX512 inline __mmask32 dominates(const Square& sSquared, __m512i g) {
    const Square twiceGSquared = product(g, _mm512_add_epi16(g, g));
    const __mmask32 borrow = _mm512_cmplt_epu16_mask(sSquared.low, twiceGSquared.low);
    const __m512i high = _mm512_sub_epi16(sSquared.high, twiceGSquared.high);
    return _mm512_movepi16_mask(_mm512_mask_sub_epi16(high, borrow, high, _mm512_set1_epi16(1)));
}

KV_AVX512 void gradient(const std::uint16_t* left, const std::uint16_t* mid,
                        const std::uint16_t* right, std::int16_t* magnitude,
                        std::uint8_t* direction, int n) {
    if (n < 32) return avx2Kernels()->gradient(left, mid, right, magnitude, direction, n);
    for (int i = 0; i < n; i = nextStep<32>(i, n)) {
        const __m512i lm = tapLanes32(left + i - 1), l0 = tapLanes32(left + i),
                      lp = tapLanes32(left + i + 1);
        const __m512i rm = tapLanes32(right + i - 1), r0 = tapLanes32(right + i),
                      rp = tapLanes32(right + i + 1);
        const __m512i mm = tapLanes32(mid + i - 1), mp = tapLanes32(mid + i + 1);
        const __m512i gx =
            _mm512_sub_epi16(_mm512_add_epi16(_mm512_slli_epi16(_mm512_sub_epi16(r0, l0), 1),
                                              _mm512_add_epi16(rp, rm)),
                             _mm512_add_epi16(lp, lm));
        const __m512i gy =
            _mm512_sub_epi16(_mm512_add_epi16(_mm512_slli_epi16(_mm512_sub_epi16(mp, mm), 1),
                                              _mm512_add_epi16(rp, lp)),
                             _mm512_add_epi16(rm, lm));
        const __m512i ax = _mm512_abs_epi16(gx), ay = _mm512_abs_epi16(gy);
        const __m512i s = _mm512_add_epi16(ax, ay);
        _mm512_storeu_si512(magnitude + i, s);
        const Square sSquared = product(s, s);
        const __mmask32 horizontal = dominates(sSquared, ax) | _mm512_testn_epi16_mask(s, s);
        const __mmask32 vertical = dominates(sSquared, ay);
        const __mmask32 falling = _mm512_movepi16_mask(_mm512_xor_si512(gx, gy));
        const __mmask32 diagonal = ~(horizontal | vertical);
        const __m256i code = _mm256_or_si256(
            _mm256_maskz_mov_epi8(vertical | (diagonal & falling), _mm256_set1_epi8(kVertical)),
            _mm256_maskz_mov_epi8(diagonal, _mm256_set1_epi8(kRising)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(direction + i), code);
    }
}

// As the AVX2 thinning (see there), 32 lanes at a time; the survivors are
// packed for counting by the processor's own compress instruction.
class Thinning32 {
public:
    KV_AVX512_VBMI2 Thinning32(const std::int16_t* prev, std::int16_t* cur,
                               const std::int16_t* next, const std::uint8_t* direction,
                               int countFrom, std::int32_t* histogram)
        : prev_(prev), cur_(cur), next_(next), direction_(direction),
          countAbove_(_mm512_set1_epi16(static_cast<short>(countFrom - 1))), batch_(histogram) {}

    // Thins the lanes `fresh` of the 32 from i; the others are thinned
    // already (the last step overlaps the one before). A step that follows
    // straight on from the one before (kFollows) chains its lane 0 to that
    // step's last lane like any other, through the magnitudes before
    // thinning and one carried bit, so no step waits on the one before's
    // vector results; other steps read the lane above as it is in memory.
    template <bool kFollows> KV_AVX512_VBMI2 inline void step(int i, std::uint32_t fresh) {
        const __m256i codes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(direction_ + i));
        const __mmask32 rising = _mm256_cmpeq_epi8_mask(codes, _mm256_set1_epi8(kRising));
        const __mmask32 vertical = _mm256_cmpeq_epi8_mask(codes, _mm256_set1_epi8(kVertical));
        const __mmask32 falling = _mm256_cmpeq_epi8_mask(codes, _mm256_set1_epi8(kFalling));
        const __m512i m = load32(cur_ + i);
        // Lane 0 from the previous step's last lane, the others from m.
        const __m512i shiftIn =
            _mm512_set_epi16(62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45,
                             44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31);
        const __m512i above =
            kFollows ? _mm512_permutex2var_epi16(previous_, shiftIn, m) : load32(cur_ + i - 1);
        __m512i ahead = load32(next_ + i), behind = load32(prev_ + i);
        ahead = _mm512_mask_blend_epi16(rising, ahead, load32(next_ + i + 1));
        behind = _mm512_mask_blend_epi16(rising, behind, load32(prev_ + i - 1));
        ahead = _mm512_mask_blend_epi16(vertical, ahead, load32(cur_ + i + 1));
        behind = _mm512_mask_blend_epi16(vertical, behind, above);
        ahead = _mm512_mask_blend_epi16(falling, ahead, load32(next_ + i - 1));
        behind = _mm512_mask_blend_epi16(falling, behind, load32(prev_ + i + 1));
        const std::uint32_t belowAhead = _mm512_cmpgt_epi16_mask(ahead, m);
        const std::uint32_t belowBehind = _mm512_cmpgt_epi16_mask(behind, m);
        const std::uint32_t decided = ~(belowAhead | belowBehind) & fresh;
        const std::uint32_t chainable = kFollows ? fresh : fresh & (fresh - 1);
        const std::uint32_t chained = ~belowAhead & belowBehind & vertical & chainable;
        const std::uint32_t keep = resolveChains(decided, chained, kFollows ? lastKept_ : 0);
        lastKept_ = keep >> 31;
        previous_ = m;
        _mm512_storeu_si512(cur_ + i, _mm512_maskz_mov_epi16(keep | ~fresh, m));
        survivors_ += std::popcount(keep);
        // As in the AVX2 thinning: the lanes that count come from the
        // magnitudes before thinning, so only the and-step waits for keep.
        const __mmask32 counted = _mm512_cmpgt_epi16_mask(m, countAbove_) & keep;
        _mm512_storeu_si512(batch_.next(), _mm512_maskz_compress_epi16(counted, m));
        batch_.add(std::popcount(static_cast<std::uint32_t>(counted)));
    }

    int finish() {
        batch_.flush();
        return survivors_;
    }

private:
    const std::int16_t* const prev_;
    std::int16_t* const cur_;
    const std::int16_t* const next_;
    const std::uint8_t* const direction_;
    const __m512i countAbove_; // magnitudes above this are counted
    __m512i previous_;         // the previous step's magnitudes before thinning
    std::uint32_t lastKept_ = 0;
    int survivors_ = 0;
    SurvivorBatch batch_;
};

KV_AVX512_VBMI2 int suppress(const std::int16_t* prev, std::int16_t* cur, const std::int16_t* next,
                             const std::uint8_t* direction, int n, int countFrom,
                             std::int32_t* histogram) {
    if (n < 32) return avx2Kernels()->suppress(prev, cur, next, direction, n, countFrom, histogram);
    Thinning32 thinning(prev, cur, next, direction, countFrom, histogram);
    return thinColumn(thinning, n);
}

// A row's 192 bytes in three stores of 64, each from its 64-bit mask.
KV_AVX512 void writeEdgeRows(const std::uint64_t* rows, int count, std::uint8_t* first,
                             std::size_t rowBytes) {
    for (int r = 0; r < count; ++r) {
        if (!rows[r]) continue;
        std::uint64_t bytes[3];
        pixelBytes(rows[r], bytes);
        std::uint8_t* row = first + r * rowBytes;
        for (int j = 0; j < 3; ++j)
            _mm512_storeu_si512(row + 64 * j, _mm512_movm_epi8(_cvtu64_mask64(bytes[j])));
    }
}

} // namespace

const Kernels* avx512Kernels() {
    const Kernels* avx2 = avx2Kernels();
    const bool supported = avx2 && __builtin_cpu_supports("avx512f") &&
                           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    if (!supported) return nullptr;
    static const Kernels kernels = [avx2] {
        Kernels k = *avx2;
        k.name = "avx512";
        k.smoothBytes = smooth<std::uint8_t>;
        k.smoothWords = smooth<std::uint16_t>;
        k.gradient = gradient;
        k.writeEdgeRows = writeEdgeRows;
        if (__builtin_cpu_supports("avx512vbmi2")) k.suppress = suppress;
        return k;
    }();
    return &kernels;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

const Kernels* avx512Kernels() {
    return nullptr;
}

#endif

// KV_CANNY_ISA=scalar|avx2|avx512 caps the table, for comparing the
// instruction sets on one machine; a cap the processor cannot run, or an
// unknown name, leaves the widest table it runs.
const Kernels& bestKernels() {
    static const Kernels& best = []() -> const Kernels& {
        const char* cap = std::getenv("KV_CANNY_ISA");
        const std::string_view wanted = cap ? cap : "";
        if (wanted == "scalar") return scalarKernels();
        if (wanted == "avx2" && avx2Kernels()) return *avx2Kernels();
        return avx512Kernels() ? *avx512Kernels()
               : avx2Kernels() ? *avx2Kernels()
                               : scalarKernels();
    }();
    return best;
}

} // namespace kvcanny::detail
