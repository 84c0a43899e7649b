#ifndef CODEC_COMMON_INTRA_PREDICTION_H_
#define CODEC_COMMON_INTRA_PREDICTION_H_

// The H.264 intra predictors (clause 8.3) of the encoder and the picture
// analysis: 4x4 and 16x16 luma and 8x8 chroma, indexed by mode number,
// including the DC variants for missing neighbours and the top-only diagonal
// 4x4 modes.
//
// A predictor reads only the neighbours its mode uses: the corner, the row
// above (4x4: eight samples for the diagonal down-left and vertical-left
// modes, four otherwise) and the column to the left. Every form gives the
// portable result and takes any alignment.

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

void WelsPredIntra4x4V_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4H_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4Dc_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4DDL_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4DDR_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4VR_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4HD_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4VL_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4HU_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4DcLeft_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4DcTop_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4Dc128_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4DDLTop_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4VLTop_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra16x16V_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra16x16H_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra16x16Dc_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra16x16Plane_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra16x16DcLeft_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra16x16DcTop_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra16x16Dc128_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntraChromaDc_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntraChromaH_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntraChromaV_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntraChromaPlane_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntraChromaDcLeft_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntraChromaDcTop_c(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntraChromaDc128_c(uint8_t* pred, const uint8_t* ref, int32_t stride);

// Written on XMM registers: no MMX state is left in use.
void WelsPredIntra4x4DDL_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4DDR_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4VR_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4HD_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4VL_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4HU_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntraChromaH_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride);
// Installed under CPU_FEATURE_SSE2.
void WelsPredIntraChromaDc_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride);

void WelsPredIntra4x4V_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4H_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra4x4Dc_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra16x16V_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra16x16H_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra16x16Dc_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntra16x16Plane_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntraChromaV_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride);
void WelsPredIntraChromaPlane_sse2(uint8_t* pred, const uint8_t* ref, int32_t stride);

}  // namespace wels

#endif  // CODEC_COMMON_INTRA_PREDICTION_H_
