#ifndef CODEC_ENCODER_MEMORY_SIZES_H_
#define CODEC_ENCODER_MEMORY_SIZES_H_

// The sizes the encoder's buffers are made with: the largest coded size of
// a layer, the bitstream budget of one of its slices, the NAL units of an
// access unit, and the motion-vector search and difference ranges.

#include <stdint.h>

#include "codec/api/codec_app_def.h"
#include "codec/common/trace.h"

namespace wels {

struct SWelsSvcCodingParam;

// 1.5 bytes per sample plus 803, rounded down to a multiple of 4.
int32_t LayerFrameBsSize(int32_t width, int32_t height);
// Twice a slice's share of frame_bytes plus 800; the slice count (35 at
// most for size-limited slicing) goes to slices.
int32_t LayerSliceBsBudget(int32_t frame_bytes, const SSliceArgument* argument, int32_t* slices);
// The layer count and the NAL units of one access unit, paraset_nals
// parameter-set units included: 0, or 1 for a layer with too many slices
// or units.
int32_t AcquireLayersNals(SLogContext* log, const SWelsSvcCodingParam* param, int32_t paraset_nals, int32_t* layers,
                          int32_t* nals);
// Full samples: 64 for camera content, 504 for screen content, capped by the
// vertical vector range of the lowest level.
int32_t MvSearchRange(const SWelsSvcCodingParam* param);
// The range of the motion-vector difference cost table.
int32_t MvdRange(const SWelsSvcCodingParam* param, int32_t search_range);

}  // namespace wels

#endif  // CODEC_ENCODER_MEMORY_SIZES_H_
