#ifndef CODEC_DECODER_INTRA_PRED_H_
#define CODEC_DECODER_INTRA_PRED_H_

// The decoder's in-place intra predictors (clauses 8.3.1.2, 8.3.2.2, 8.3.3,
// 8.3.4 for 4:2:0): each writes its block over the picture from the
// reconstructed samples around it. Table indexes:
// 4x4 and 8x8: 0..8 the standard's modes, 9 DC from the left, 10 DC from the
// top, 11 all 128, 12 and 13 diagonal down-left and vertical-left with the
// last top sample standing for the top-right ones.
// 16x16: 0 vertical, 1 horizontal, 2 DC, 3 plane, 4 DC left, 5 DC top, 6 128.
// Chroma: 0 DC, 1 horizontal, 2 vertical, 3 plane, 4 DC left, 5 DC top, 6 128.

#include <stdint.h>

namespace wels {

struct SDecoderContext;

// Fills the four prediction tables and the transform slots by the CPU word.
void InitPredTables(SDecoderContext* ctx, uint32_t cpu_features);

// SSE2 forms of the 16x16 and chroma modes 0..5 (intra_pred_sse2.cc), in
// the tables' order; the all-128 entries stay portable.
void WelsI16x16PredV_sse2(uint8_t* pred, int32_t stride);
void WelsI16x16PredH_sse2(uint8_t* pred, int32_t stride);
void WelsI16x16PredDc_sse2(uint8_t* pred, int32_t stride);
void WelsI16x16PredPlane_sse2(uint8_t* pred, int32_t stride);
void WelsI16x16PredDcLeft_sse2(uint8_t* pred, int32_t stride);
void WelsI16x16PredDcTop_sse2(uint8_t* pred, int32_t stride);
void WelsIChromaPredDc_sse2(uint8_t* pred, int32_t stride);
void WelsIChromaPredH_sse2(uint8_t* pred, int32_t stride);
void WelsIChromaPredV_sse2(uint8_t* pred, int32_t stride);
void WelsIChromaPredPlane_sse2(uint8_t* pred, int32_t stride);
void WelsIChromaPredDcLeft_sse2(uint8_t* pred, int32_t stride);
void WelsIChromaPredDcTop_sse2(uint8_t* pred, int32_t stride);

// SSE2 forms of the 4x4 modes 2..10, 12, 13 and the 8x8 modes 0..10, 12,
// 13 (intra_pred_nxn_sse2.cc), in the tables' order. The 4x4 vertical,
// horizontal and all-128 entries and the 8x8 all-128 entry stay portable:
// they copy or fill without arithmetic that vectors would shorten.
void WelsI4x4PredDc_sse2(uint8_t* pred, int32_t stride);
void WelsI4x4PredDdl_sse2(uint8_t* pred, int32_t stride);
void WelsI4x4PredDdr_sse2(uint8_t* pred, int32_t stride);
void WelsI4x4PredVr_sse2(uint8_t* pred, int32_t stride);
void WelsI4x4PredHd_sse2(uint8_t* pred, int32_t stride);
void WelsI4x4PredVl_sse2(uint8_t* pred, int32_t stride);
void WelsI4x4PredHu_sse2(uint8_t* pred, int32_t stride);
void WelsI4x4PredDcLeft_sse2(uint8_t* pred, int32_t stride);
void WelsI4x4PredDcTop_sse2(uint8_t* pred, int32_t stride);
void WelsI4x4PredDdlNoTopRight_sse2(uint8_t* pred, int32_t stride);
void WelsI4x4PredVlNoTopRight_sse2(uint8_t* pred, int32_t stride);
void WelsI8x8PredV_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right);
void WelsI8x8PredH_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right);
void WelsI8x8PredDc_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right);
void WelsI8x8PredDdl_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right);
void WelsI8x8PredDdr_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right);
void WelsI8x8PredVr_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right);
void WelsI8x8PredHd_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right);
void WelsI8x8PredVl_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right);
void WelsI8x8PredHu_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right);
void WelsI8x8PredDcLeft_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right);
void WelsI8x8PredDcTop_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right);
void WelsI8x8PredDdlNoTopRight_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right);
void WelsI8x8PredVlNoTopRight_sse2(uint8_t* pred, int32_t stride, bool top_left, bool top_right);

}  // namespace wels

#endif  // CODEC_DECODER_INTRA_PRED_H_
