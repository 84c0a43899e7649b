#ifndef CODEC_DECODER_DEBLOCKING_H_
#define CODEC_DECODER_DEBLOCKING_H_

// The in-loop deblocking of a reconstructed slice: boundary
// strengths per 4-sample edge segment, thresholds from the QPs and the
// slice's offsets, the edge filters of the context's table.

#include <stdint.h>

#include "codec/decoder/dq_layer.h"

namespace wels {

struct SDecoderContext;

// Bit s (0..3): block s * step of the p blocks and block s * step of the q
// blocks predict from different pictures or have vectors four quarter
// samples or more apart in x or y; `step` 1 (a row of blocks) or 4 (a
// column of a macroblock's raster).
typedef uint32_t (*PBlockMotionDiffersFunc)(const int16_t (*mv_p)[2], const PPicture* ref_p,
                                            const int16_t (*mv_q)[2], const PPicture* ref_q, int32_t step);
uint32_t BlockMotionDiffers_c(const int16_t (*mv_p)[2], const PPicture* ref_p, const int16_t (*mv_q)[2],
                              const PPicture* ref_q, int32_t step);
uint32_t BlockMotionDiffers_sse2(const int16_t (*mv_p)[2], const PPicture* ref_p, const int16_t (*mv_q)[2],
                                 const PPicture* ref_q, int32_t step);
// The portable form, then the SSE2 one under CPU_FEATURE_SSE2.
void InitBlockMotionDiffersFunc(PBlockMotionDiffersFunc* slot, uint32_t cpu_features);

// Filters the macroblocks of the current slice in decoding order (nothing
// for disable_deblocking_filter_idc 1).
void WelsDeblockingFilterSlice(SDecoderContext* ctx);
// Bit 1: filter the left macroblock edge, bit 2: the top one.
int32_t DeblockNeighbourMask(PDqLayer layer, int32_t idc);
// Strengths of the four segments of the edge between macroblocks p and q:
// direction 0 vertical (p left of q), 1 horizontal (p above q); segment i
// in byte i.
uint32_t EdgeStrengthBetweenMbs(PDqLayer layer, int32_t direction, int32_t p_mb, int32_t q_mb);

}  // namespace wels

#endif  // CODEC_DECODER_DEBLOCKING_H_
