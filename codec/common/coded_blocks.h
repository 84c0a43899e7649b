#ifndef CODEC_COMMON_CODED_BLOCKS_H_
#define CODEC_COMMON_CODED_BLOCKS_H_

#include <stdint.h>

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

// Calls add(block, stride, coefficients) for each 4x4 block of an 8x8 area
// whose non-zero count (offsets 0, 1, 4, 5 of a four-wide raster) or first
// coefficient is non-zero; the others are left untouched.
template <typename AddFunc>
void ForEachCodedBlock(uint8_t* dst, int32_t stride, const int16_t* coef, const uint8_t* non_zero_counts,
                       AddFunc add) {
  static constexpr int kCountOffset[4] = {0, 1, 4, 5};
  for (int k = 0; k < 4; ++k) {
    if (non_zero_counts[kCountOffset[k]] != 0 || coef[16 * k] != 0)
      add(dst + (k >> 1) * 4 * stride + (k & 1) * 4, stride, coef + 16 * k);
  }
}

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_CODED_BLOCKS_H_
