#ifndef CODEC_DECODER_CAVLC_RESIDUAL_H_
#define CODEC_DECODER_CAVLC_RESIDUAL_H_

// One CAVLC residual block (clause 9.2): coeff_token, levels, total_zeros and
// runs read from an absolute bit position of the slice data, the levels
// placed and dequantised into the macroblock's coefficients.

#include <stdint.h>

#include "codec/decoder/bit_reader.h"
#include "codec/decoder/cavlc_tables.h"

namespace wels {

struct SDecoderContext;

// Failures of the residual reader.
constexpr int32_t ERR_CAVLC_LEVEL_PREFIX = 0x70417;
constexpr int32_t ERR_CAVLC_COEFF_TOKEN = 0x70418;
constexpr int32_t ERR_CAVLC_TOTAL_ZEROS = 0x70419;
constexpr int32_t ERR_CAVLC_RUN_BEFORE = 0x7041A;

// Block kinds (the dequantisation list they name): 1 Intra16x16 DC, 2
// Intra16x16 AC, 7/8 intra Cb/Cr DC, 9/10 intra Cb/Cr AC, 11/12 intra/inter
// luma 4x4, 13/14 inter Cb/Cr DC, 15/16 inter Cb/Cr AC, 17/18 intra/inter 8x8.
enum {
  kBlockI16Dc = 1,
  kBlockI16Ac = 2,
  kBlockCbDcIntra = 7,
  kBlockCrDcIntra = 8,
  kBlockCbAcIntra = 9,
  kBlockCrAcIntra = 10,
  kBlockLumaIntra = 11,
  kBlockLumaInter = 12,
  kBlockCbDcInter = 13,
  kBlockCrDcInter = 14,
  kBlockCbAcInter = 15,
  kBlockCrAcInter = 16,
  kBlock8x8Intra = 17,
  kBlock8x8Inter = 18,
};

// A reader over the slice data at an absolute bit position; bytes past the
// data read as zeros, and a block ending more than 16 bits past it fails.
struct SCavlcBits {
  const uint8_t* pStart;
  int32_t iBytes;
  int32_t iPos;
  int32_t iLimit;  // the slice's bit count
  // 15 in the Baseline, Main and Extended profiles; 19 in the others, whose
  // escape codes reach every 16-bit level (no level follows a larger one).
  int32_t iMaxLevelPrefix;
};

// The reader at the main reader's position, and the main reader moved to
// the reader's (0, or 11 past the data).
void BsSaveBitPosition(const SBitStringAux* bs, SCavlcBits* bits);
int32_t BsLoadBitPosition(PBitStringAux bs, const SCavlcBits* bits);

// nC of the block at non-zero-count cache position `pos` (-1: chroma DC).
inline int32_t CavlcPredictedCount(const int8_t* nzc_cache, int32_t pos) {
  const int32_t left = nzc_cache[pos - 1];
  const int32_t top = nzc_cache[pos - 8];
  if (left >= 0 && top >= 0) return (left + top + 1) >> 1;
  if (left >= 0) return left;
  if (top >= 0) return top;
  return 0;
}

// Reads the Intra16x16 DC block with nC into coef (the 16 blocks' first
// coefficients), through its transform and scaling at `qp`.
int32_t CavlcResidualLumaDcBlock(const SCavlcTables* tables, SCavlcBits* bits, int32_t nc, int16_t* coef, int32_t qp,
                                 SDecoderContext* ctx);
// Reads the Cb and then the Cr DC block into coef and coef + 64 (their
// planes' four blocks' first coefficients), each through its transform and
// scaling at its plane's QP qps[0], qps[1].
int32_t CavlcResidualChromaDcBlocks(const SCavlcTables* tables, SCavlcBits* bits, bool intra, int16_t* coef,
                                    const int8_t* qps, SDecoderContext* ctx);
// Reads the 4x4 or AC blocks first .. first + count - 1 (decoding order: the
// 16 luma blocks, or a chroma plane's 4) of one kind, each of up to
// max_coeff levels with the nC its neighbours' counts give, block first + i
// into coef + 16 i: its scan position j (from first_index) to
// coef[16 i + scan[j]] scaled as `kind` selects at `qp`, its count to the
// non-zero-count cache. Those whose bit i of `coded` is
// clear carry none (count 0, no bit read).
int32_t CavlcResidualBlocks(const SCavlcTables* tables, int8_t* nzc_cache, SCavlcBits* bits, int32_t first,
                            int32_t count, uint32_t coded, int32_t max_coeff, int32_t first_index,
                            const uint8_t* scan, int32_t kind, int16_t* coef, int32_t qp, SDecoderContext* ctx);
// Interleaved block k (0..3) of the 8x8 block of quadrant q: coefficient n goes to 8x8
// scan position 4n + k; its count to the cache entry of 4x4 block 4q + k.
int32_t CavlcResidualBlock8x8(const SCavlcTables* tables, int8_t* nzc_cache, SCavlcBits* bits, int32_t quadrant,
                              int32_t k, int32_t kind, int16_t* coef, int32_t qp, SDecoderContext* ctx);

}  // namespace wels

#endif  // CODEC_DECODER_CAVLC_RESIDUAL_H_
