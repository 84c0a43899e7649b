#ifndef CODEC_DECODER_CABAC_RESIDUAL_H_
#define CODEC_DECODER_CABAC_RESIDUAL_H_

// The entropy side of one CABAC residual block: coded_block_flag, the
// significance map and the levels, as signed levels by scan position; and
// the level-by-level dequantisation rules the placement applies. All parse
// steps return 0 or the engine's first error.

#include <stdint.h>

#include "codec/decoder/dequant.h"
#include "codec/decoder/mb_neighbours.h"

namespace wels {

struct SDecoderContext;

// Base residual kinds; the explicit-list kinds 11..18 map onto them.
enum {
  kResidualLumaDc = 1,    // Intra16x16 DC
  kResidualLumaAc = 2,    // Intra16x16 AC
  kResidualLuma4x4 = 3,
  kResidualChromaDc = 4,
  kResidualChromaAc = 5,
  kResidualLuma8x8 = 6,
  kResidualCbDc = 7,
  kResidualCrDc = 8,
  kResidualCbAc = 9,
  kResidualCrAc = 10,
};
// The base kind of a caller's kind 1..18 (0 for any other).
inline int32_t ResidualBaseKind(int32_t kind) {
  static constexpr int8_t kMapped[19] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 3, 7, 8, 9, 10, 6, 6};
  return kind >= 1 && kind <= 18 ? kMapped[kind] : 0;
}
// maxNumCoeff of a base kind.
int32_t ResidualCoefficientCount(int32_t base_kind);

// coded_block_flag of block (0..15 luma in decoding order, 16..19 Cb,
// 20..23 Cr; the DC kinds pass 0, 16, 20) from the non-zero-count cache or,
// for the DC kinds, the neighbours' pCbfDc bits; a 1 of a DC kind sets the
// current macroblock's bit.
int32_t CabacParseCodedBlockFlag(SDecoderContext* ctx, const SMbNeighbours* n, const int8_t* nzc_cache,
                                 int32_t block, int32_t base_kind, uint32_t* flag);
// The signed levels of the block by scan position into levels (zeros
// elsewhere, maxNumCoeff entries) and their count.
int32_t CabacParseCoefficients(SDecoderContext* ctx, int32_t base_kind, int32_t* levels, int32_t* count);

// One 4x4, DC or AC block of caller kind 1..16 at block (decoding order;
// the DC kinds 0, 16, 20): coded_block_flag, map and levels, its count into
// the non-zero-count cache, and its levels dequantised into coef at the
// raster positions scan gives (the DC kinds through their transforms).
int32_t CabacParseResidualBlock(SDecoderContext* ctx, const SMbNeighbours* n, int8_t* nzc_cache, int32_t block,
                                const uint8_t* scan, int32_t kind, int16_t* coef, int32_t qp);
// The Cb and then the Cr DC block (intra or inter kinds) as
// CabacParseResidualBlock reads them, into coef and coef + 64 (their planes'
// four blocks' first coefficients) at their planes' QPs qps[0], qps[1].
int32_t CabacParseChromaDcBlocks(SDecoderContext* ctx, const SMbNeighbours* n, int8_t* nzc_cache, bool intra,
                                 int16_t* coef, const int8_t* qps);
// The 4x4 or AC blocks first .. first + count - 1 (decoding order: the 16
// luma blocks, or a chroma plane's 4) of one caller kind (2, 9..16), each as CabacParseResidualBlock reads it, block
// first + i into coef + 16 i; those whose bit i of `coded` is clear carry no
// residual (count 0, no bin read).
int32_t CabacParseResidualBlocks(SDecoderContext* ctx, const SMbNeighbours* n, int8_t* nzc_cache, int32_t first,
                                 int32_t count, uint32_t coded, const uint8_t* scan, int32_t kind, int16_t* coef,
                                 int32_t qp);
// The 8x8 luma block (kind 17 intra, 18 inter) whose first 4x4 block is
// `block`: no coded_block_flag, its count into the four cache entries.
int32_t CabacParseResidualBlock8x8(SDecoderContext* ctx, int8_t* nzc_cache, int32_t block, const uint8_t* scan,
                                   int32_t kind, int16_t* coef, int32_t qp);

// A dequantised value kept to its low 16 bits.
inline int16_t DequantLow16(int64_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value)));
}

// Dequantisation of one level, in 64 bits and kept to its low 16 bits:
// hostile levels (tails to 2^16) times scaled list entries pass 32 bits.
// 4x4 default tables: c x m; scaling lists: (c x m + 8) >> 4.
inline int16_t DequantLevel4x4(int32_t level, uint32_t multiplier, bool scaling_lists) {
  if (!scaling_lists) return ScaleLevel(level, multiplier);
  return DequantLow16((static_cast<int64_t>(level) * multiplier + 8) >> 4);
}
// 8x8: QP >= 36 shifts (c x m) left by QP / 6 - 6, otherwise rounds it right
// by 6 - QP / 6.
inline int16_t DequantLevel8x8(int32_t level, uint32_t multiplier, int32_t qp) {
  const int64_t product = static_cast<int64_t>(level) * multiplier;
  const int32_t per = qp / 6;
  if (qp >= 36) return DequantLow16(static_cast<int64_t>(static_cast<uint64_t>(product) << (per - 6)));
  return DequantLow16((product + (int64_t{1} << (5 - per))) >> (6 - per));
}

}  // namespace wels

#endif  // CODEC_DECODER_CABAC_RESIDUAL_H_
