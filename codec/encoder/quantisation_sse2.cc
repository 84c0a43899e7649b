/*
 * Quantises coefficients eight lanes at a time and computes counts, last positions and run costs
 * of the levels. The quantisers pass aligned data through QuantLanes and store the result over the
 * input. The statistics turn levels into a mask with one bit per level, then look up its bytes in
 * tables built at compile time or search it for the highest bit. The run cost of 64 levels is
 * taken from the mask only after larger magnitudes have been ruled out.
 */
#include <assert.h>
#include <emmintrin.h>

#include "codec/encoder/quant_lanes.h"
#include "codec/encoder/quantisation.h"
#include "codec/encoder/run_cost.h"

namespace wels {
namespace {

[[maybe_unused]] bool Aligned16(const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

__m128i* Lanes(int16_t* p) { return reinterpret_cast<__m128i*>(p); }
__m128i Load(const int16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }

// One vector of eight offsets and multipliers serves each group of eight coefficients, so count
// must be a multiple of 8.
void QuantBlocks(int16_t* dct, int count, __m128i ff, __m128i mf) {
  assert(Aligned16(dct));
  for (int i = 0; i < count; i += 8)
    _mm_store_si128(Lanes(dct + i), QuantLanes(Load(dct + i), ff, mf));
}

// Bits of the 16-bit mask counted by a table of the 256 byte values.
struct ByteBitCounts {
  uint8_t count[256];
  constexpr ByteBitCounts() : count() {
    for (int v = 0; v < 256; ++v)
      count[v] = static_cast<uint8_t>((v & 1) + ((v >> 1) & 1) + ((v >> 2) & 1) + ((v >> 3) & 1) + ((v >> 4) & 1) +
                                      ((v >> 5) & 1) + ((v >> 6) & 1) + ((v >> 7) & 1));
  }
};
constexpr ByteBitCounts kByteBitCounts;

// The 4x4 run cost from byte tables: the cost of the levels of each byte
// whose run ends inside that byte, plus the run that crosses from the high
// byte's lowest level down into the low byte.
struct RunCostByteTables {
  uint8_t low[256];          // levels at 0..7
  uint8_t high[256];         // levels at 9..15 above another of the high byte
  uint8_t high_lowest[256];  // zeros below the high byte's lowest level, within it (8: none)
  uint8_t low_top[256];      // zeros above the low byte's highest level (8: empty)
  constexpr RunCostByteTables() : low(), high(), high_lowest(), low_top() {
    for (int v = 0; v < 256; ++v) {
      low[v] = static_cast<uint8_t>(RunCostOfMask(v, 8, kRunCost4x4));
      int lowest = 8, top = 8;
      // Scanning downwards leaves the lowest set bit in `lowest`, and the upward scan below leaves
      // the distance from bit 7 to the highest one in `top`. For v = 0x28, bits 3 and 5, they end
      // as 3 and 2.
      for (int b = 7; b >= 0; --b)
        if ((v >> b) & 1)
          lowest = b;
      for (int b = 0; b < 8; ++b)
        if ((v >> b) & 1)
          top = 7 - b;
      high_lowest[v] = static_cast<uint8_t>(lowest);
      low_top[v] = static_cast<uint8_t>(top);
      // The lowest level's cost is taken out because its run may continue into the low byte, and
      // the caller adds it back for the full run. An empty byte has no such level, so it is set to
      // 0 directly.
      high[v] = static_cast<uint8_t>(v == 0 ? 0 : RunCostOfMask(v, 8, kRunCost4x4) - kRunCost4x4[lowest]);
    }
  }
};
constexpr RunCostByteTables kRunCostBytes;

}  // namespace

void WelsQuant4x4_sse2(int16_t* dct, const int16_t* ff, const int16_t* mf) {
  QuantBlocks(dct, 16, Load(ff), Load(mf));
}

void WelsQuant4x4Dc_sse2(int16_t* dct, int16_t ff, int16_t mf) {
  QuantBlocks(dct, 16, _mm_set1_epi16(ff), _mm_set1_epi16(mf));
}

void WelsQuantFour4x4_sse2(int16_t* dct, const int16_t* ff, const int16_t* mf) {
  QuantBlocks(dct, 64, Load(ff), Load(mf));
}

void WelsQuantFour4x4Max_sse2(int16_t* dct, const int16_t* ff, const int16_t* mf, int16_t* max) {
  assert(Aligned16(dct));
  const __m128i f = Load(ff), m = Load(mf);
  for (int k = 0; k < 4; ++k) {
    __m128i largest = _mm_setzero_si128();
    for (int i = 16 * k; i < 16 * k + 16; i += 8) {
      const __m128i x = Load(dct + i);
      const __m128i q = QuantLanes(x, f, m);
      _mm_store_si128(Lanes(dct + i), q);
      // Magnitudes stay below 32768: the signed maximum is the unsigned one.
      const __m128i sign = _mm_srai_epi16(q, 15);
      // SSE2 has no 16-bit absolute value: xor with the sign mask and subtracting it negates just
      // the negative lanes.
      largest = _mm_max_epi16(largest, _mm_sub_epi16(_mm_xor_si128(q, sign), sign));
    }
    // Each shift folds the upper part onto the lower, 8 to 4 to 2 to 1 lanes, until lane 0 holds
    // the block's maximum.
    largest = _mm_max_epi16(largest, _mm_srli_si128(largest, 8));
    largest = _mm_max_epi16(largest, _mm_srli_si128(largest, 4));
    largest = _mm_max_epi16(largest, _mm_srli_si128(largest, 2));
    max[k] = static_cast<int16_t>(_mm_cvtsi128_si32(largest));
  }
}

// Multipliers come before offsets, and both tables are read with aligned loads, so they need
// 16-byte alignment just as dct does.
int32_t WelsQuant8x8_sse2(int16_t* dct, const int16_t* mf, const int16_t* ff) {
  assert(Aligned16(dct));
  __m128i any = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 8) {
    const __m128i q = QuantLanes(Load(dct + i), Load(ff + i), Load(mf + i));
    _mm_store_si128(Lanes(dct + i), q);
    any = _mm_or_si128(any, q);
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) != 0xffff;
}

int32_t WelsGetNoneZeroCount_sse2(const int16_t* levels) {
  const uint32_t mask = NonZeroMask16(levels);
  return kByteBitCounts.count[mask & 0xff] + kByteBitCounts.count[mask >> 8];
}

int32_t WelsGetLastNonZero16_sse2(const int16_t* levels) {
  const uint32_t mask = NonZeroMask16(levels);
  // A block without levels is not accepted here, while the portable form answers -1 for it.
  assert(mask != 0);
  return HighestBit(mask);
}

int32_t WelsGetLastNonZero64_sse2(const int16_t* levels) {
  // Each part is widened to 64 bits before its shift, so that the upper blocks' bits are not lost.
  const uint64_t mask = NonZeroMask16(levels) | static_cast<uint64_t>(NonZeroMask16(levels + 16)) << 16 |
                        static_cast<uint64_t>(NonZeroMask16(levels + 32)) << 32 |
                        static_cast<uint64_t>(NonZeroMask16(levels + 48)) << 48;
  assert(mask != 0);
  return HighestBit(mask);
}

int32_t WelsCalculateSingleCtr4x4_sse2(const int16_t* levels) {
  const uint32_t mask = NonZeroMask16(levels);
  const uint32_t lo = mask & 0xff, hi = mask >> 8;
  int32_t cost = kRunCostBytes.low[lo] + kRunCostBytes.high[hi];
  // The run below the high byte's lowest level spans both bytes. Levels at 0 and 15 give 7 zeros
  // in the high byte and 7 in the low one, a run of 14. With an empty low byte low_top is 8, so a
  // lone level at 15 has run 15, the largest index. With hi == 0 there is no level to price.
  if (hi != 0)
    cost += kRunCost4x4[kRunCostBytes.high_lowest[hi] + kRunCostBytes.low_top[lo]];
  return cost;
}

int32_t WelsCalculateSingleCtr8x8_sse2(const int16_t* levels) {
  const __m128i one = _mm_set1_epi16(1), minus_one = _mm_set1_epi16(-1);
  __m128i large = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i));
    large = _mm_or_si128(large, _mm_or_si128(_mm_cmpgt_epi16(v, one), _mm_cmplt_epi16(v, minus_one)));
  }
  // One level beyond +-1 settles the answer at 9, so the mask below describes only levels of 0, 1
  // and -1.
  if (_mm_movemask_epi8(large) != 0)
    return 9;
  const uint64_t mask = NonZeroMask16(levels) | static_cast<uint64_t>(NonZeroMask16(levels + 16)) << 16 |
                        static_cast<uint64_t>(NonZeroMask16(levels + 32)) << 32 |
                        static_cast<uint64_t>(NonZeroMask16(levels + 48)) << 48;
  return RunCost8x8StoppingAtSix(mask);
}

}  // namespace wels
