/*
 * Transposes a byte rectangle with scalar loops, reading source rows in order.
 */
#include "codec/encoder/byte_transpose.h"

namespace wels {

void WelsTransposeRows_c(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t size,
                         int32_t rows) {
  // Destination rows overlap unless dst_stride spans at least rows bytes.
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < size; ++x) dst[x * dst_stride + y] = src[y * src_stride + x];
}

}  // namespace wels
