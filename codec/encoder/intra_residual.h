#ifndef CODEC_ENCODER_INTRA_RESIDUAL_H_
#define CODEC_ENCODER_INTRA_RESIDUAL_H_

// The residual coding and reconstruction of intra macroblocks: Intra 16x16
// luma, one Intra 4x4 luma block, and the two chroma components against the
// chosen predictions. Each leaves the levels in scan order for the syntax
// writer, the non-zero counts and the coded block pattern in the macroblock
// record and the reconstructed samples in the picture being coded.

#include <stdint.h>

namespace wels {

struct SDqLayer;
struct SEncoderFuncList;
struct SMB;
struct SMbCache;
struct SSlice;

// Raster position of the 4x4 luma block at decoding-order index i.
constexpr uint8_t kBlock4x4Raster[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};

// Against the cache's 16x16 prediction (pMemPredLuma, pitch 16).
void EncodeIntra16x16Luma(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache);
// Block `block` (decoding order) against `pred` (pitch 4). With a
// transform-skip slice the block is coded a second time without transform
// and the coding of lower rate-distortion cost (the first on ties) kept.
void EncodeIntra4x4Block(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache,
                         int32_t block, const uint8_t* pred, SSlice* transform_skip_slice);
// Both chroma components against the cache's chroma prediction
// (pMemPredChroma: Cb then Cr, pitch 8).
void EncodeIntraChroma(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache);

// Component 1 (Cb) or 2 (Cr) whose 4x4 transforms are in the cache's
// coefficients: quantises DC and AC with the keep rules, reconstructs into
// the picture against `pred` (pitch 8) and keeps the residual only when it
// lowers the block's SSD. -> whether any residual stays.
bool EncodeChromaResidual(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache,
                          int32_t component, bool intra, const uint8_t* pred);

}  // namespace wels

#endif  // CODEC_ENCODER_INTRA_RESIDUAL_H_
