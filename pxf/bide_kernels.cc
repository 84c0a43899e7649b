#include <string.h>

#include "pxf/bide_kernels.h"

namespace pxf {
namespace {

// Eight luma results from the values in memory when the block starts, stored
// together; neighbour by neighbour, so that the lanes run side by side.
void LumaBlock8(uint8_t* p, int64_t stride) {
  static constexpr int kOffsets[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
  int weights[8] = {};
  int sums[8] = {};
  for (const auto& offset : kOffsets) {
    const uint8_t* n = p + offset[0] * stride + offset[1];
    for (int i = 0; i < 8; ++i) {
      const int w = BideLumaWeight(n[i], p[i]);
      weights[i] += w;
      sums[i] += w * n[i];
    }
  }
  uint8_t block[8];
  for (int i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>((sums[i] + (256 - weights[i]) * p[i]) >> 8);
  memcpy(p, block, sizeof(block));
}

}  // namespace

// Rows 1 to height - 2, columns 1 to 8 * floor((width - 2) / 8). A block's
// eight results are stored together at its end, so only the first pixel of a
// block after the first sees a filtered left neighbour.
void bide_luma_c(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height) {
  int64_t stride = 0;
  uint8_t* plane = BidePrepare(src, src_stride, dst, dst_stride, width, height, &stride);
  if (height <= 2 || width < 10) return;
  const int last = 8 * ((width - 2) / 8);
  for (int y = 1; y < height - 1; ++y) {
    uint8_t* row = plane + y * stride;
    for (int x = 1; x + 7 <= last; x += 8) LumaBlock8(row + x, stride);
  }
}

// Rows 2 to height - 3, columns 2 to 8 * floor((width - 4) / 8) + 1: the
// blocks whose whole window lies inside the row.
void bide_chroma_c(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height) {
  int64_t stride = 0;
  uint8_t* plane = BidePrepare(src, src_stride, dst, dst_stride, width, height, &stride);
  if (height <= 4 || width < 12) return;
  const int last = 8 * ((width - 4) / 8) + 1;
  for (int y = 2; y < height - 2; ++y) {
    uint8_t* row = plane + y * stride;
    for (int x = 2; x + 7 <= last; x += 8) {
      uint8_t block[8];
      for (int i = 0; i < 8; ++i) block[i] = BideChromaPixel(row + x + i, stride);
      memcpy(row + x, block, sizeof(block));
    }
  }
}

}  // namespace pxf
