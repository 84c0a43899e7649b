// The SSSE3 16x16 intra cost by SAD; the winning prediction is left in the
// caller's buffer.
#include "codec/encoder/intra_cost.h"
#include "codec/encoder/intra_cost_body.h"
#include "codec/common/sad_body.h"

namespace wels {

int32_t WelsIntraCost16x16Sad_ssse3(const uint8_t* dec, int32_t dec_stride, const uint8_t* enc, int32_t enc_stride,
                                    int32_t* best_mode, int32_t lambda, uint8_t* buffer) {
  // With a stride that is a multiple of 16, every source row is aligned once the first one is, as
  // the interface demands.
  assert(enc_stride % 16 == 0);
  const LumaEdges16 edges = ReadEdges16(dec, dec_stride);
  const __m128i top = AlignedRows::Load16(edges.top);
  const __m128i dc = _mm_set1_epi8(static_cast<char>(edges.dc));
  __m128i sum_v = _mm_setzero_si128(), sum_h = _mm_setzero_si128(), sum_dc = _mm_setzero_si128();
  for (int y = 0; y < 16; ++y) {
    const __m128i row = AlignedRows::Load16(enc + static_cast<intptr_t>(enc_stride) * y);
    // _mm_sad_epu8 leaves one sum per 8-byte half, at most 8 * 255 = 2040 a row and 32640 over 16
    // rows, so 32-bit adds suffice.
    sum_v = _mm_add_epi32(sum_v, _mm_sad_epu8(row, top));
    sum_h = _mm_add_epi32(sum_h, _mm_sad_epu8(row, PredictionRow16(edges, kPredH, y)));
    sum_dc = _mm_add_epi32(sum_dc, _mm_sad_epu8(row, dc));
  }
  const int32_t cost = ChooseLuma16(SumHalves(sum_v), SumHalves(sum_h), SumHalves(sum_dc), lambda, best_mode);
  // Has to follow ChooseLuma16, which sets *best_mode; fills 256 bytes.
  WritePrediction16(edges, *best_mode, buffer);
  return cost;
}

}  // namespace wels
