// The SSE4.1 general accurate form: the shuffle gather of the SSSE3 form.
#include <smmintrin.h>

#include "codec/processing/downsample.h"
#include "codec/processing/downsample_shuffle_gather.h"

namespace wels {

void DownsampleBilinearAccurate_sse41(uint8_t* dst, int32_t dst_stride, int32_t dst_width, int32_t dst_height,
                                      const uint8_t* src, int32_t src_stride, int32_t src_width,
                                      int32_t src_height) {
  DownsampleGeneralRows(AccurateRow<ShuffleGather8>, dst, dst_stride, dst_width, dst_height, src, src_stride,
                        DownsampleAccurateSteps(dst_width, dst_height, src_width, src_height));
}

}  // namespace wels
