#ifndef CODEC_ENCODER_INTER_RESIDUAL_H_
#define CODEC_ENCODER_INTER_RESIDUAL_H_

// The residual coding of inter macroblocks against their motion-compensated
// prediction, and the checks that tell whether a skip candidate's residual
// would be dropped. Levels, non-zero counts and the coded block pattern are
// left as the intra coding leaves them; the dequantised coefficients stay
// in the cache for the reconstruction after the macroblock is written.

#include <stdint.h>

namespace wels {

struct SDqLayer;
struct SEncoderFuncList;
struct SMB;
struct SMbCache;
struct SSlice;

// How the slice codes inter luma residual.
struct SInterLumaCoding {
  bool bCavlc;    // 8x8 transform blocks laid out and counted as CAVLC codes them
  bool bKeepAll;  // no block dropped by the coefficient-cost rule (trellis)
  // Non-null: rate-distortion optimised quantisation in these CABAC
  // context states (the slice's), at these lambdas (1/16 of the weight of
  // a 1/256 bit against the squared, weighted coefficient error).
  const uint8_t* pCabacStates;
  uint32_t uiRdoqLambda4x4;
  uint32_t uiRdoqLambda8x8;
  // Non-null: the slice whose copy macroblocks may code 4x4 blocks without
  // transform (its coder measures them, its counts count them).
  SSlice* pTransformSkipSlice;
};

// Luma against pMemPredLuma (pitch 16), with the 4x4 or, by the
// macroblock's transform-size flag, the 8x8 transform: the coefficient-cost
// rules, then each 4x4 block (8x8 transform block) whose reconstruction
// does not lower its SSD is dropped. With a transform-skip slice each 4x4
// block with levels is coded a second time without transform, the coding
// of lower rate-distortion cost is kept, and the luma is reconstructed
// into the picture here.
void EncodeInterLuma(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache,
                     const SInterLumaCoding& coding);
// Both chroma components against pMemPredChroma (Cb then Cr, pitch 8).
void EncodeInterChroma(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache);

// Whether the residual of the source against `pred` (luma pitch 16, chroma
// pitch 8) would be dropped entirely at the macroblock's QP; luma measured
// with the 8x8 transform when `transform_8x8`.
bool LumaResidualIsNegligible(const SEncoderFuncList* funcs, const SDqLayer* layer, const SMB* mb,
                              const SMbCache* cache, const uint8_t* pred, bool transform_8x8);
bool ChromaResidualIsNegligible(const SEncoderFuncList* funcs, const SDqLayer* layer, const SMB* mb,
                                const SMbCache* cache, int32_t component, const uint8_t* pred);

}  // namespace wels

#endif  // CODEC_ENCODER_INTER_RESIDUAL_H_
