#ifndef CODEC_PROCESSING_DOWNSAMPLE_STEPS_H_
#define CODEC_PROCESSING_DOWNSAMPLE_STEPS_H_

// The fixed-point walk of the general downsampling kernels, shared by their
// portable and SIMD forms: positions start at half a step and advance by the
// increments; the last column and row take the nearest source sample.

#include <stdint.h>

namespace wels {

struct SDownsampleSteps {
  uint32_t x_increment;  // 16.16 (fast) or 17.15 (accurate)
  uint32_t y_increment;  // 17.15
  uint32_t x_start;      // half a sample in the horizontal fixed point
  uint32_t y_start;
  uint32_t x_bits;       // fraction bits of x
};

// truncate(float(src) / float(dst) * scale, then + 0.5 in double precision)
uint32_t DownsampleIncrement(int32_t src_size, int32_t dst_size, float scale);
SDownsampleSteps DownsampleFastSteps(int32_t dst_width, int32_t dst_height, int32_t src_width, int32_t src_height);
SDownsampleSteps DownsampleAccurateSteps(int32_t dst_width, int32_t dst_height, int32_t src_width,
                                         int32_t src_height);

// Rows 0 .. dst_height - 2, columns 0 .. dst_width - 2, interpolated.
void DownsampleBilinearFastRows(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                const uint8_t* src, int32_t src_stride, const SDownsampleSteps& steps);
void DownsampleBilinearAccurateRows(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                    const uint8_t* src, int32_t src_stride, const SDownsampleSteps& steps);
// The last column of those rows and the whole last row, by nearest sample
// (the last row from source row 0 when the destination is one row high).
void DownsampleNearestEdges(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                            const uint8_t* src, int32_t src_stride, const SDownsampleSteps& steps);

}  // namespace wels

#endif  // CODEC_PROCESSING_DOWNSAMPLE_STEPS_H_
