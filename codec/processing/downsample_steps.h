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

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

inline uint8_t DownsampleMin255(uint32_t v) { return static_cast<uint8_t>(v > 255 ? 255 : v); }

// One interpolated sample of the fast walk at horizontal position x (16.16)
// between rows `top` and `bottom` at vertical fraction fy (15 bits).
inline uint8_t DownsampleFastSample(const uint8_t* top, const uint8_t* bottom, uint32_t x, uint32_t fy) {
  const uint32_t p = x >> 16, fx = x & 0xffff, gx = 0xffff - fx, gy = 0x7fff - fy;
  const uint32_t v = ((gx * gy) >> 16) * top[p] + ((fx * gy) >> 16) * top[p + 1] + ((gx * fy) >> 16) * bottom[p] +
                     ((fx * fy) >> 16) * bottom[p + 1];
  return DownsampleMin255(((v >> 14) + 1) >> 1);
}

// The same of the accurate walk, x in 17.15.
inline uint8_t DownsampleAccurateSample(const uint8_t* top, const uint8_t* bottom, uint32_t x, uint32_t fy) {
  const uint32_t p = x >> 15;
  const uint64_t fx = x & 0x7fff, gx = 0x7fff - fx, f = fy, g = 0x7fff - fy;
  const uint64_t v = gx * g * top[p] + fx * g * top[p + 1] + gx * f * bottom[p] + fx * f * bottom[p + 1];
  return DownsampleMin255(static_cast<uint32_t>((v + 0x20000000) >> 30));
}

}  // namespace

// The average of the top-left 2x2 of each `step` x `step` source block
// (horizontal pairs first) for output columns `from` .. out_width - 1.
void DownsampleTopLeftPairs(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t step,
                            int32_t from, int32_t out_width, int32_t out_height);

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
