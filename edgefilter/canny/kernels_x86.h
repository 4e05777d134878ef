// What the x86 vector kernels share. Every function carries its target
// itself, so nothing here is ever run, or merged into other code, on a
// processor without it.
#pragma once
#include "kernels.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define KVCANNY_HAVE_X86 1
#include <immintrin.h>

#include <cstdint>

// With the bit manipulation extensions too: without them the compiler
// does the masks' and-not steps in mask registers, and moves every mask
// back and forth.
#define KV_AVX2 __attribute__((target("avx2,bmi,bmi2")))

namespace kvcanny::detail::x86 {

KV_AVX2 inline __m128i lowHalf(__m256i v) {
    return _mm256_castsi256_si128(v);
}
KV_AVX2 inline __m128i highHalf(__m256i v) {
    return _mm256_extracti128_si256(v, 1);
}

KV_AVX2 inline __m128i load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

KV_AVX2 inline __m256i load16(const std::int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The balanced-taps table of kvcanny::detail::SmoothingTables in two
// registers: its bytes 0 to 15 and 16 to 31, in each 128-bit half.
struct DropTable {
    __m256i low, high;
};
KV_AVX2 inline DropTable dropTableOf(const SmoothingTables& tables) {
    const auto* bytes = reinterpret_cast<const __m128i*>(tables.balancedDrop);
    return {_mm256_broadcastsi128_si256(_mm_loadu_si128(bytes)),
            _mm256_broadcastsi128_si256(_mm_loadu_si128(bytes + 1))};
}

// All ones in the bytes whose centre c (a byte) drops: bit c % 8 of byte
// c / 8 of the table, the byte picked from either half by bit 7 of c.
KV_AVX2 inline __m256i dropBytes(__m256i centre, const DropTable& drop) {
    const __m256i byteIndex =
        _mm256_and_si256(_mm256_srli_epi16(centre, 3), _mm256_set1_epi8(0x1f));
    const __m256i dropByte = _mm256_blendv_epi8(_mm256_shuffle_epi8(drop.low, byteIndex),
                                                _mm256_shuffle_epi8(drop.high, byteIndex), centre);
    const __m256i bitValues = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
    const __m256i bit =
        _mm256_shuffle_epi8(bitValues, _mm256_and_si256(centre, _mm256_set1_epi8(7)));
    return _mm256_cmpeq_epi8(_mm256_and_si256(dropByte, bit), bit);
}

// Sixteen taps from i, in 16-bit lanes.
KV_AVX2 inline __m256i tapLanes(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(load(p));
}
KV_AVX2 inline __m256i tapLanes(const std::uint16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The outer pair, inner pair and centre of 16 lanes, in 16-bit lanes.
struct TapSums {
    __m256i outer, inner, centre;
};
template <class Tap> KV_AVX2 inline TapSums tapSums(const Tap* const taps[5], int i) {
    return {_mm256_add_epi16(tapLanes(taps[0] + i), tapLanes(taps[4] + i)),
            _mm256_add_epi16(tapLanes(taps[1] + i), tapLanes(taps[3] + i)), tapLanes(taps[2] + i)};
}

// Bytes of 16 lanes that hold values below 256.
KV_AVX2 inline __m128i bytesOf(__m256i lanes) {
    return _mm_packus_epi16(lowHalf(lanes), highHalf(lanes));
}

// Sixteen results of the double form, balanced taps included.
template <class Tap>
KV_AVX2 __m256i smoothExactly(const Tap* const taps[5], int i, const DropTable& drop);

// The start of the `lanes`-wide step after the one at i, over [0, n) with
// n >= lanes: when n is not a multiple of lanes the last step is pulled
// back to end at n and overlaps the one before.
template <int lanes> int nextStep(int i, int n) {
    return i + lanes < n && i + 2 * lanes > n ? n - lanes : i + lanes;
}

// Survivors whose thinning a vertical code chains to the lane above: each
// one is kept exactly when that lane was not. Runs of chained lanes thus
// alternate, starting from the opposite of the decided lane before the run,
// which one carry-propagating addition spreads along each run.
// Bit i stands for lane i; up to 32 lanes. keptBefore (0 or 1) says
// whether the lane before lane 0 was kept, for a chain that starts at lane 0.
inline std::uint32_t resolveChains(std::uint32_t decided, std::uint32_t chained,
                                   std::uint32_t keptBefore) {
    constexpr std::uint32_t kOddLanes = 0xaaaaaaaau;
    const std::uint32_t starts = chained & ~(chained << 1);
    // Per run start: whether the lane before it was kept, relative to the
    // start's own lane parity.
    const std::uint32_t flip = starts & (((decided << 1) | keptBefore) ^ kOddLanes);
    const std::uint32_t spread = ((chained + flip) ^ chained) & chained;
    return decided | (~(spread ^ kOddLanes) & chained);
}

// The bytes of 64 pixels of 3 bytes as three 64-bit masks: bit b of bytes[j]
// stands for byte 64 j + b, which belongs to pixel (64 j + b) / 3. Each
// word's pixels are spread to every third bit and tripled; pixels 21 and 42
// straddle two words.
KV_AVX2 inline void pixelBytes(std::uint64_t pixels, std::uint64_t bytes[3]) {
    constexpr std::uint64_t kEveryThird = 0x9249249249249249u; // bits 0, 3, ..., 63
    const auto tripled = [](std::uint64_t firstBytes) {
        return firstBytes | firstBytes << 1 | firstBytes << 2;
    };
    bytes[0] = tripled(_pdep_u64(pixels, kEveryThird));
    bytes[1] = tripled(_pdep_u64(pixels >> 22, kEveryThird << 2)) | (pixels >> 21 & 1) * 3;
    bytes[2] = tripled(_pdep_u64(pixels >> 43, kEveryThird << 1)) | (pixels >> 42 & 1);
}

// The counted survivors of a column's thinning, counted a batch at a time: a
// loop over a list runs without the branch misses of picking lanes one by
// one. Each step packs its up to 32 survivors at next() and adds them.
class SurvivorBatch {
public:
    explicit SurvivorBatch(std::int32_t* histogram) : histogram_(histogram) {}
    std::int16_t* next() { return batch_ + batched_; }
    void add(int count) {
        batched_ += count;
        if (batched_ > kBatch - 32) flush();
    }
    void flush() {
        // Magnitudes are never negative; as unsigned they index without a
        // sign extension.
        countInto(histogram_, batch_, batched_,
                  [](std::int16_t v) { return static_cast<std::uint16_t>(v); });
        batched_ = 0;
    }

private:
    static constexpr int kBatch = 1024;
    std::int32_t* const histogram_;
    int batched_ = 0;
    std::int16_t batch_[kBatch + 32];
};

// Thins a column of n >= 32 lanes with a 32-lane thinning: the first step,
// the middle steps that follow straight on from the one before, and a last
// step pulled back to end at n. Returns the survivors.
template <class Thinning> [[gnu::always_inline]] inline int thinColumn(Thinning& thinning, int n) {
    constexpr std::uint32_t kAll = ~std::uint32_t{0};
    thinning.template step<false>(0, kAll);
    int i = 32;
    for (; i + 32 <= n; i += 32)
        thinning.template step<true>(i, kAll);
    if (i < n) thinning.template step<false>(n - 32, kAll << (i - (n - 32)));
    return thinning.finish();
}

} // namespace kvcanny::detail::x86

#endif
