#ifndef CODEC_ENCODER_INTRA_PREDICTION_H_
#define CODEC_ENCODER_INTRA_PREDICTION_H_

// The H.264 intra predictors (clause 8.3) of the encoder: 4x4 and 16x16 luma
// and 8x8 chroma, indexed by mode number, including the DC variants for
// missing neighbours and the top-only diagonal 4x4 modes.
//
// The kernels of this family are not built yet: this header fixes the table
// and the fill routine the encoder builds against.

#include <stdint.h>

namespace wels {

// (prediction at a pitch of the block width, the block's top-left sample in
// the reconstructed picture, that picture's stride)
typedef void (*PIntraPredFunc)(uint8_t* pred, const uint8_t* ref, int32_t stride);

constexpr int kIntra4x4PredModes = 14;    // 0..8 and the variants 9..13
constexpr int kIntra16x16PredModes = 7;   // 0..3 and the DC variants 4..6
constexpr int kIntraChromaPredModes = 7;  // 0..3 and the DC variants 4..6

struct SIntraPredKernels {
  PIntraPredFunc pfPredIntra4x4[kIntra4x4PredModes];
  PIntraPredFunc pfPredIntra16x16[kIntra16x16PredModes];
  PIntraPredFunc pfPredIntraChroma[kIntraChromaPredModes];
};

// Portable forms, then the MMX forms under CPU_FEATURE_MMXEX, then the SSE2
// forms under CPU_FEATURE_SSE2.
void WelsInitIntraPredFuncs(SIntraPredKernels* kernels, uint32_t cpu_features);

}  // namespace wels

#endif  // CODEC_ENCODER_INTRA_PREDICTION_H_
