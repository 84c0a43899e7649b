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

// Luma against pMemPredLuma (pitch 16), 4x4 transforms: the coefficient-cost
// rules, then each 4x4 block whose reconstruction does not lower its SSD is
// dropped.
void EncodeInterLuma(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache);
// Both chroma components against pMemPredChroma (Cb then Cr, pitch 8).
void EncodeInterChroma(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache);

// Whether the residual of the source against `pred` (luma pitch 16, chroma
// pitch 8) would be dropped entirely at the macroblock's QP.
bool LumaResidualIsNegligible(const SEncoderFuncList* funcs, const SDqLayer* layer, const SMB* mb,
                              const SMbCache* cache, const uint8_t* pred);
bool ChromaResidualIsNegligible(const SEncoderFuncList* funcs, const SDqLayer* layer, const SMB* mb,
                                const SMbCache* cache, int32_t component, const uint8_t* pred);

}  // namespace wels

#endif  // CODEC_ENCODER_INTER_RESIDUAL_H_
