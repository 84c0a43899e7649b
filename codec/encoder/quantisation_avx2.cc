/*
 * Quantises 16-bit coefficients in place, sixteen lanes at a time, and derives statistics from
 * finished levels. The quantisers share QuantLanes and differ in how offsets and multipliers reach
 * the lanes: one value, a repeated row of eight, or an entry per coefficient. The 64-level
 * statistics reduce the block to a bit mask and read positions and runs from that. Their aligned
 * 256-bit loads, like those of the 8x8 quantiser, need 32-byte alignment.
 */
#include <assert.h>
#include <immintrin.h>

#include "codec/encoder/quantisation.h"
#include "codec/encoder/run_cost.h"

namespace wels {
namespace {

[[maybe_unused]] bool Aligned(const void* p, uintptr_t bytes) { return reinterpret_cast<uintptr_t>(p) % bytes == 0; }

__m256i Load(const int16_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
void Store(int16_t* p, __m256i v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }

// Sixteen lanes of ((|x| + f) * m) >> 16 with the sign of x.
__m256i QuantLanes(__m256i x, __m256i ff, __m256i mf) {
  // The arithmetic is unsigned, so |-32768| = 32768 stays a valid magnitude. For x = -100, f = 10,
  // m = 16384: 110 * 16384 >> 16 = 27, and the sign step makes it -27.
  const __m256i q = _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_abs_epi16(x), ff), mf);
  return _mm256_sign_epi16(q, x);
}

// An eight-entry row repeated over both halves.
__m256i Row(const int16_t* p) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(p)));
}

// The 4x4 forms need only the 16-byte alignment of the SSE2 ones.
void QuantBlocks(int16_t* dct, int count, __m256i ff, __m256i mf) {
  assert(Aligned(dct, 16));
  for (int i = 0; i < count; i += 16) {
    __m256i* p = reinterpret_cast<__m256i*>(dct + i);
    _mm256_storeu_si256(p, QuantLanes(_mm256_loadu_si256(p), ff, mf));
  }
}

// Bit k set when level k of the 64 is non-zero.
uint64_t NonZeroMask64(const int16_t* levels) {
  assert(Aligned(levels, 32));
  const __m256i zero = _mm256_setzero_si256();
  // packs works per 128-bit half: bytes come as 0-7, 16-23, 8-15, 24-31;
  // the permute puts the quarters back in order.
  const __m256i low = _mm256_permute4x64_epi64(_mm256_packs_epi16(Load(levels), Load(levels + 16)), 0xd8);
  // Signed saturation keeps non-zero levels non-zero: 256 becomes 127, where cutting to the low
  // byte would give 0.
  const __m256i high = _mm256_permute4x64_epi64(_mm256_packs_epi16(Load(levels + 32), Load(levels + 48)), 0xd8);
  const uint32_t zero_low = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero)));
  const uint32_t zero_high = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero)));
  // The compares flag zeros, hence the complement. The high half is widened before the shift,
  // because shifting a 32-bit value by 32 is undefined.
  return ~(static_cast<uint64_t>(zero_high) << 32 | zero_low);
}

}  // namespace

void WelsQuant4x4_avx2(int16_t* dct, const int16_t* ff, const int16_t* mf) { QuantBlocks(dct, 16, Row(ff), Row(mf)); }

void WelsQuant4x4Dc_avx2(int16_t* dct, int16_t ff, int16_t mf) {
  QuantBlocks(dct, 16, _mm256_set1_epi16(ff), _mm256_set1_epi16(mf));
}

void WelsQuantFour4x4_avx2(int16_t* dct, const int16_t* ff, const int16_t* mf) {
  QuantBlocks(dct, 64, Row(ff), Row(mf));
}

void WelsQuantFour4x4Max_avx2(int16_t* dct, const int16_t* ff, const int16_t* mf, int16_t* max) {
  assert(Aligned(dct, 16));
  const __m256i f = Row(ff), m = Row(mf);
  for (int k = 0; k < 4; ++k) {
    __m256i* p = reinterpret_cast<__m256i*>(dct + 16 * k);
    const __m256i q = QuantLanes(_mm256_loadu_si256(p), f, m);
    _mm256_storeu_si256(p, q);
    const __m256i magnitude = _mm256_abs_epi16(q);
    __m128i largest = _mm_max_epu16(_mm256_castsi256_si128(magnitude), _mm256_extracti128_si256(magnitude, 1));
    // The minimum of 0xffff - v finds the largest v.
    largest = _mm_minpos_epu16(_mm_xor_si128(largest, _mm_set1_epi16(-1)));
    // The low word holds the minimum and the bits above it its index, hence the mask. A largest
    // magnitude of 5 arrives as 0xfffa and comes out as 5.
    max[k] = static_cast<int16_t>(0xffff - (_mm_cvtsi128_si32(largest) & 0xffff));
  }
}

// Multipliers come before offsets here, the reverse of the 4x4 forms. The result is 1 when some
// level is non-zero, otherwise 0.
int32_t WelsQuant8x8_avx2(int16_t* dct, const int16_t* mf, const int16_t* ff) {
  assert(Aligned(dct, 32));
  __m256i any = _mm256_setzero_si256();
  for (int i = 0; i < 64; i += 16) {
    const __m256i q = QuantLanes(Load(dct + i), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ff + i)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mf + i)));
    Store(dct + i, q);
    any = _mm256_or_si256(any, q);
  }
  return !_mm256_testz_si256(any, any);
}

int32_t WelsGetLastNonZero64_avx2(const int16_t* levels) {
  const uint64_t mask = NonZeroMask64(levels);
  assert(mask != 0);
  // The count of leading zeros is undefined for 0, so the block must hold a level. With the
  // highest at 40 there are 23 leading zeros, giving 40.
  return 63 - __builtin_clzll(mask);
}

int32_t WelsCalculateSingleCtr8x8_avx2(const int16_t* levels) {
  assert(Aligned(levels, 32));
  const __m256i one = _mm256_set1_epi16(1), minus_one = _mm256_set1_epi16(-1);
  __m256i large = _mm256_setzero_si256();
  for (int i = 0; i < 64; i += 16) {
    const __m256i v = Load(levels + i);
    // Two signed compares catch -32768 as well, whose 16-bit absolute value would still read as
    // negative.
    large = _mm256_or_si256(large, _mm256_or_si256(_mm256_cmpgt_epi16(v, one), _mm256_cmpgt_epi16(minus_one, v)));
  }
  if (!_mm256_testz_si256(large, large))
    return 9;
  return RunCost8x8StoppingAtSix(NonZeroMask64(levels));
}

}  // namespace wels
