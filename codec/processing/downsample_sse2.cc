// The SSE2 forms of the general kernels: the source pairs of a step
// gathered one by one.
#include "codec/processing/downsample.h"
#include "codec/processing/downsample_general_rows.h"
#include "codec/processing/downsample_steps.h"

namespace wels {

// Expects 16.16 horizontal positions: FastRow, Gather8 and the fast steps have to agree on the
// fraction bits, so the row function and the step function are changed together.
void DownsampleBilinearFast_sse2(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                 const uint8_t* src, int32_t src_stride, int32_t src_width, int32_t src_height) {
  DownsampleGeneralRows(FastRow<Gather8>, dst, dst_stride, dst_width, dst_height, src, src_stride,
                        DownsampleFastSteps(dst_width, dst_height, src_width, src_height));
}

// Differs from the fast form in the row function and in the steps, whose horizontal increment is
// 17.15 instead of 16.16; the vertical one is 17.15 in both.
void DownsampleBilinearAccurate_sse2(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                     const uint8_t* src, int32_t src_stride, int32_t src_width,
                                     int32_t src_height) {
  DownsampleGeneralRows(AccurateRow<Gather8>, dst, dst_stride, dst_width, dst_height, src, src_stride,
                        DownsampleAccurateSteps(dst_width, dst_height, src_width, src_height));
}

}  // namespace wels
