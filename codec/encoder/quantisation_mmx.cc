// The chroma DC quantisers selected by CPU_FEATURE_MMXEX, written on XMM
// registers (every x86-64 processor has SSE2): no MMX state is left in use.
#include <emmintrin.h>

#include "codec/encoder/quant_lanes.h"
#include "codec/encoder/quantisation.h"

namespace wels {
namespace {

// The four DC levels in lanes 0..3: the 2x2 Hadamard as sums of the DCs
// with signs, wrapping in 16 bits as the portable form does.
__m128i QuantisedChromaDc(const int16_t* dct, int16_t ff, int16_t mf) {
  const __m128i d1 = _mm_mullo_epi16(_mm_set1_epi16(dct[16]), _mm_setr_epi16(1, -1, 1, -1, 0, 0, 0, 0));
  const __m128i d2 = _mm_mullo_epi16(_mm_set1_epi16(dct[32]), _mm_setr_epi16(1, 1, -1, -1, 0, 0, 0, 0));
  const __m128i d3 = _mm_mullo_epi16(_mm_set1_epi16(dct[48]), _mm_setr_epi16(1, -1, -1, 1, 0, 0, 0, 0));
  const __m128i d0 = _mm_setr_epi16(dct[0], dct[0], dct[0], dct[0], 0, 0, 0, 0);
  const __m128i s = _mm_add_epi16(_mm_add_epi16(d0, d1), _mm_add_epi16(d2, d3));
  return QuantLanes(s, _mm_set1_epi16(ff), _mm_set1_epi16(mf));
}

int32_t NonZeroLanes4(__m128i levels) {
  const int zero_bits = _mm_movemask_epi8(_mm_cmpeq_epi16(levels, _mm_setzero_si128()));
  return 4 - ((zero_bits & 1) + ((zero_bits >> 2) & 1) + ((zero_bits >> 4) & 1) + ((zero_bits >> 6) & 1));
}

}  // namespace

int32_t WelsHadamardQuant2x2_mmx(int16_t* dct, int16_t ff, int16_t mf, int16_t* dc_out, int16_t* block) {
  const __m128i levels = QuantisedChromaDc(dct, ff, mf);
  dct[0] = dct[16] = dct[32] = dct[48] = 0;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dc_out), levels);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(block), levels);
  return NonZeroLanes4(levels);
}

int32_t WelsHadamardQuant2x2Skip_mmx(const int16_t* dct, int16_t ff, int16_t mf) {
  return NonZeroLanes4(QuantisedChromaDc(dct, ff, mf));
}

}  // namespace wels
