/*
 * Runs CasPixel over each column of the given rows, borders included, with the weight divided by
 * the divisor rather than multiplied by a reciprocal.
 */
#include "pxf/cas_kernels.h"

namespace pxf {

void cas_sharpen_c(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height,
                   float strength, int first_row, int end_row) {
  const float divisor = CasDivisor(strength);
  for (int y = first_row; y < end_row; ++y) {
    // The top row stands in as its own upper neighbour, and the last row as its own lower one.
    const uint8_t* up = src + static_cast<int64_t>(std::max(y - 1, 0)) * src_stride;
    const uint8_t* mid = src + static_cast<int64_t>(y) * src_stride;
    const uint8_t* down = src + static_cast<int64_t>(std::min(y + 1, height - 1)) * src_stride;
    uint8_t* out = dst + static_cast<int64_t>(y) * dst_stride;
    for (int x = 0; x < width; ++x) out[x] = CasPixel(up, mid, down, x, width, divisor, false);
  }
}

}  // namespace pxf
