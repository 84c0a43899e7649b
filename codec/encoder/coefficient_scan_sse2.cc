#include <assert.h>
#include <emmintrin.h>

#include "codec/encoder/coefficient_scan.h"
#include "codec/encoder/scan_orders.h"

namespace wels {
namespace {

[[maybe_unused]] bool Aligned16(const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

// Output vectors of eight levels gathered word by word from the block's
// vectors (PEXTRW / PINSRW), `order[k]` giving the index output k reads.
template <int kVectors>
void GatherWords(int16_t* level, const int16_t* dct, const uint8_t* order, int count) {
  assert(Aligned16(level) && Aligned16(dct));
  __m128i in[kVectors];
  for (int v = 0; v < kVectors; ++v)
    in[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(dct + 8 * v));
  // The lane of each word must be an immediate: one switch per word.
  auto word = [&in](int index) -> int {
    const __m128i v = in[index >> 3];
    switch (index & 7) {
      case 0: return _mm_extract_epi16(v, 0);
      case 1: return _mm_extract_epi16(v, 1);
      case 2: return _mm_extract_epi16(v, 2);
      case 3: return _mm_extract_epi16(v, 3);
      case 4: return _mm_extract_epi16(v, 4);
      case 5: return _mm_extract_epi16(v, 5);
      case 6: return _mm_extract_epi16(v, 6);
      default: return _mm_extract_epi16(v, 7);
    }
  };
  for (int out = 0; out < kVectors; ++out) {
    __m128i v = _mm_setzero_si128();
    const uint8_t* o = order + 8 * out;
    const int n = count - 8 * out;
    v = _mm_insert_epi16(v, word(o[0]), 0);
    v = _mm_insert_epi16(v, word(o[1]), 1);
    v = _mm_insert_epi16(v, word(o[2]), 2);
    v = _mm_insert_epi16(v, word(o[3]), 3);
    v = _mm_insert_epi16(v, word(o[4]), 4);
    v = _mm_insert_epi16(v, word(o[5]), 5);
    v = _mm_insert_epi16(v, word(o[6]), 6);
    if (n > 7)
      v = _mm_insert_epi16(v, word(o[7]), 7);
    _mm_store_si128(reinterpret_cast<__m128i*>(level + 8 * out), v);
  }
}

}  // namespace

void WelsScan4x4_sse2(int16_t* level, const int16_t* dct) { GatherWords<2>(level, dct, kScanOrders.zigzag4x4, 16); }

// Positions 1..15 of the zig-zag, a zero in the sixteenth lane.
void WelsScan4x4Ac_sse2(int16_t* level, const int16_t* dct) {
  GatherWords<2>(level, dct, kScanOrders.zigzag4x4 + 1, 15);
}

void WelsScan8x8_sse2(int16_t* level, const int16_t* dct) { GatherWords<8>(level, dct, kScanOrders.zigzag8x8, 64); }

}  // namespace wels
