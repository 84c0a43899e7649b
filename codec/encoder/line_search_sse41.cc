// The SSE4.1 line search and its eight-position SAD rows: MPSADBW prices
// eight horizontally adjacent positions of a block row at once.
#include <smmintrin.h>
#include <string.h>

#include "codec/encoder/byte_transpose.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/integer_search.h"

namespace wels {
namespace {

// The widest window a line can have: the screen range either side.
constexpr int32_t kMaxLine = 2 * 1024 + 32;

__m128i LoadRef(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// dst[x][y] = src[y][x] over `rows` source rows of `size` (16 or 8)
// columns: whole blocks by the SIMD strips, the rows past the last whole
// block one by one, so nothing beyond the rows asked for is read.
void Transpose(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t size, int32_t rows) {
  // With size 16 and 47 rows, two blocks cover 32 rows and the last 15 go singly. Source rows
  // become destination columns, which is why the remainder starts at dst + done but at src + done
  // * src_stride.
  const int32_t blocks = rows / size;
  if (size == 16)
    WelsTransposeStrip16_sse2(dst, dst_stride, src, src_stride, blocks);
  else
    WelsTransposeStrip8_mmx(dst, dst_stride, src, src_stride, blocks);
  const int32_t done = blocks * size;
  WelsTransposeRows_c(dst + done, dst_stride, src + done * src_stride, src_stride, size, rows - done);
}

}  // namespace

// The 16-bit sums cannot overflow, as 64 differences of 255 make 16320. The result is exact while
// a cost is at most 49215, since the cost is added in 16 bits too. The costs must be 16-byte
// aligned.
uint32_t WelsSadRow8Positions8x8_sse41(const uint8_t* block, int32_t block_stride, const uint8_t* ref,
                                       int32_t ref_stride, const int32_t* costs, int32_t* index) {
  __m128i sums = _mm_setzero_si128();
  for (int32_t y = 0; y < 8; ++y) {
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + y * block_stride));
    const __m128i r = LoadRef(ref + y * ref_stride);
    // Selector 0 compares block bytes 0 to 3 with the reference from byte 0, selector 5 bytes 4 to
    // 7 with the reference from byte 4; lane k holds the sum for position k.
    sums = _mm_add_epi16(sums, _mm_add_epi16(_mm_mpsadbw_epu8(r, b, 0), _mm_mpsadbw_epu8(r, b, 5)));
  }
  const __m128i c = _mm_packus_epi32(_mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(costs)),
                                                   _mm_set1_epi32(0xFFFF)),
                                     _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(costs + 4)),
                                                   _mm_set1_epi32(0xFFFF)));
  // The instruction leaves the minimum in word 0 and its lane in word 1, the lowest lane on a tie.
  const __m128i m = _mm_minpos_epu16(_mm_add_epi16(sums, c));
  *index = _mm_extract_epi16(m, 1);
  return static_cast<uint32_t>(_mm_extract_epi16(m, 0));
}

uint32_t WelsSadRow8Positions16x16_sse41(const uint8_t* block, int32_t block_stride, const uint8_t* ref,
                                         int32_t ref_stride, const int32_t* costs, int32_t* index) {
  __m128i sums = _mm_setzero_si128();
  for (int32_t y = 0; y < 16; ++y) {
    // An aligned load: the block and its stride must be multiples of 16.
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(block + y * block_stride));
    const __m128i r0 = LoadRef(ref + y * ref_stride);
    // Selectors 2 and 7 take block bytes 8 to 15 against this second load, so a row reads 24
    // reference bytes.
    const __m128i r8 = LoadRef(ref + y * ref_stride + 8);
    sums = _mm_add_epi16(sums, _mm_add_epi16(_mm_add_epi16(_mm_mpsadbw_epu8(r0, b, 0), _mm_mpsadbw_epu8(r0, b, 5)),
                                             _mm_add_epi16(_mm_mpsadbw_epu8(r8, b, 2), _mm_mpsadbw_epu8(r8, b, 7))));
  }
  // A 16x16 sum can reach 65280, which still fits 16 bits, but a cost of 300 on top would not, so
  // the costs are added in 32 bits.
  alignas(16) uint32_t values[8];
  const __m128i zero = _mm_setzero_si128();
  _mm_store_si128(reinterpret_cast<__m128i*>(values),
                  _mm_add_epi32(_mm_unpacklo_epi16(sums, zero), _mm_load_si128(reinterpret_cast<const __m128i*>(costs))));
  _mm_store_si128(reinterpret_cast<__m128i*>(values + 4),
                  _mm_add_epi32(_mm_unpackhi_epi16(sums, zero),
                                _mm_load_si128(reinterpret_cast<const __m128i*>(costs + 4))));
  int32_t best = 0;
  for (int32_t k = 1; k < 8; ++k)
    if (values[k] < values[best]) best = k;
  *index = best;
  return values[best];
}

// Searches positions min up to but not including max along one axis, with the other displacement
// at 0. Other block sizes, empty ranges and spans above 2048 go to the C version. The 32 spare
// columns of kMaxLine hold the s - 1 extra samples the last position needs and the slight
// over-read of the wide loads.
void WelsLineSearch_sse41(const SEncoderFuncList* funcs, SMeBlock* block, int32_t enc_stride, int32_t ref_stride,
                          int32_t min, int32_t max, bool vertical) {
  const uint8_t size = block->eBlockSize;
  const int32_t span = max - min;
  if ((size != BLOCK_16x16 && size != BLOCK_8x8) || span <= 0 || span > kMaxLine - 32) {
    WelsLineSearch_c(funcs, block, enc_stride, ref_stride, min, max, vertical);
    return;
  }
  const int32_t s = size == BLOCK_16x16 ? 16 : 8;
  const PSadRow8PositionsFunc row = funcs->pfEightPositionSad[size == BLOCK_16x16 ? 1 : 0];
  const PSampleSadSatdCostFunc sad = funcs->sDistortionFuncs.pfBlockSad[size];
  // The block at stride 16, 16-byte aligned; the searched strip as rows of
  // positions: the reference itself, or for the vertical line its column
  // strip transposed.
  alignas(16) uint8_t enc[16 * 16];
  // One buffer per thread keeps 33280 bytes off the stack and lets threads search at the same
  // time; a vertical search refills the part it uses.
  alignas(16) static thread_local uint8_t strip[16 * kMaxLine];
  const uint8_t* line;
  int32_t line_stride;
  if (vertical) {
    // Transposing block and strip alike pairs the same samples, so the SADs are unchanged while a
    // step down the picture becomes a step of one byte along a row.
    Transpose(enc, 16, block->pEncBlock, enc_stride, s, s);
    Transpose(strip, kMaxLine, block->pColocatedRef + min * ref_stride, ref_stride, s, span + s - 1);
    line = strip;
    line_stride = kMaxLine;
  } else {
    // The copy gives the 16x16 row function the aligned block it loads.
    for (int32_t y = 0; y < s; ++y) memcpy(enc + 16 * y, block->pEncBlock + y * enc_stride, s);
    line = block->pColocatedRef + min;
    line_stride = ref_stride;
  }
  const int32_t pred_moving = vertical ? block->sPredMv.iMvY : block->sPredMv.iMvX;
  // The fixed axis has displacement 0, so its vector difference is minus the prediction and its
  // cost is the same for the whole line.
  const uint32_t other_cost = vertical ? MvdCost(*block, -block->sPredMv.iMvX) : MvdCost(*block, -block->sPredMv.iMvY);
  uint32_t best = 0xFFFFFFFF;
  int32_t best_pos = min;
  int32_t pos = min;
  alignas(16) int32_t costs[8];
  // From min = -10 to max = 10, batches start at -10 and -2, and the single loop below prices 6 to
  // 9. Strict comparisons keep the earliest position on a tie.
  for (; pos + 8 <= max; pos += 8) {
    for (int32_t k = 0; k < 8; ++k)
      costs[k] = static_cast<int32_t>(MvdCost(*block, 4 * (pos + k) - pred_moving) + other_cost);
    int32_t k = 0;
    const uint32_t cost = row(enc, 16, line + (pos - min), line_stride, costs, &k);
    if (cost < best) {
      best = cost;
      best_pos = pos + k;
    }
  }
  for (; pos < max; ++pos) {
    const uint32_t cost = static_cast<uint32_t>(sad(enc, 16, line + (pos - min), line_stride)) +
                          MvdCost(*block, 4 * pos - pred_moving) + other_cost;
    if (cost < best) {
      best = cost;
      best_pos = pos;
    }
  }
  // The block is left untouched unless the line beats its present best. The vector is stored in
  // whole positions, though costs were taken at four times that, and pRefBlock points into the
  // reference, not the transposed strip.
  if (best < block->iBestCost) {
    const int32_t x = vertical ? 0 : best_pos, y = vertical ? best_pos : 0;
    block->sBestMv = SMVUnitXY{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    block->pRefBlock = block->pColocatedRef + y * ref_stride + x;
    block->iBestCost = best;
  }
}

}  // namespace wels
