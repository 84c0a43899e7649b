#ifndef CODEC_ENCODER_SCAN_ORDERS_H_
#define CODEC_ENCODER_SCAN_ORDERS_H_

// The storage index each scan position reads, from the standard's zig-zags
// (raster positions) and the coefficient layouts: 4x4 blocks row-major, so a
// raster position is its own index; 8x8 blocks column-major, so raster
// position 8y + x is read at 8x + y.

#include <stdint.h>

#include "codec/common/h264_tables.h"

namespace wels {

struct ScanOrders {
  uint8_t zigzag4x4[16];
  uint8_t zigzag8x8[64];
  constexpr ScanOrders() : zigzag4x4(), zigzag8x8() {
    for (int k = 0; k < 16; ++k)
      zigzag4x4[k] = g_kuiZigzagScan4x4[k][0];
    for (int k = 0; k < 64; ++k) {
      const int raster = g_kuiZigzagScan8x8[k][0];
      zigzag8x8[k] = static_cast<uint8_t>(8 * (raster % 8) + raster / 8);
    }
  }
};
constexpr ScanOrders kScanOrders;

// A transform-skip block holds its samples in reversed order; this is the
// order its levels are coded in.
constexpr uint8_t kTransformSkipScan[16] = {0, 1, 4, 5, 8, 2, 6, 3, 9, 12, 13, 10, 7, 11, 14, 15};

}  // namespace wels

#endif  // CODEC_ENCODER_SCAN_ORDERS_H_
