/*
 * Rotates by copying each source sample to the position that a small lambda works out for it. The
 * three angle functions differ only in that lambda and in the destination row width they pass.
 * Process turns the angle into one of them and runs it over each plane, after all its checks, so a
 * refused call leaves the destination untouched.
 */
#include "codec/processing/image_rotating.h"

#include <string.h>

namespace WelsVP {
namespace {

// Moves the sample at source (r, c) to destination (row, column) = place(r, c).
template <typename Place>
void Rotate(const uint8_t* src, uint8_t* dst, int32_t bytes, int32_t width, int32_t dst_width, int32_t height,
            Place place) {
  for (int32_t r = 0; r < height; ++r) {
    // Widening before the multiplication keeps the offset of a large picture from overflowing 32
    // bits where pointers are 64 bits wide.
    const uint8_t* in = src + static_cast<intptr_t>(r) * width * bytes;
    for (int32_t c = 0; c < width; ++c) {
      int32_t row, column;
      place(r, c, &row, &column);
      uint8_t* out = dst + (static_cast<intptr_t>(row) * dst_width + column) * bytes;
      if (bytes == 1)
        *out = in[c];
      else
        memcpy(out, in + static_cast<intptr_t>(c) * bytes, static_cast<size_t>(bytes));
    }
  }
}

// The packed one-plane formats.
bool IsPacked(int32_t format) { return format == 2 || format == 6 || format == 7 || format == 8; }

}  // namespace

void RotateImage90_c(const uint8_t* src, uint8_t* dst, int32_t bytes, int32_t width, int32_t height) {
  // A quarter turn makes the source height the destination row width. In a 4x2 picture the first
  // sample, at (0, 0), lands in row 0, column 1, so the turn is clockwise.
  Rotate(src, dst, bytes, width, height, height, [height](int32_t r, int32_t c, int32_t* row, int32_t* column) {
    *row = c;
    *column = height - 1 - r;
  });
}

void RotateImage180_c(const uint8_t* src, uint8_t* dst, int32_t bytes, int32_t width, int32_t height) {
  Rotate(src, dst, bytes, width, width, height, [width, height](int32_t r, int32_t c, int32_t* row, int32_t* column) {
    *row = height - 1 - r;
    *column = width - 1 - c;
  });
}

void RotateImage270_c(const uint8_t* src, uint8_t* dst, int32_t bytes, int32_t width, int32_t height) {
  Rotate(src, dst, bytes, width, height, height, [width](int32_t r, int32_t c, int32_t* row, int32_t* column) {
    *row = width - 1 - c;
    *column = r;
  });
}

CImageRotating::CImageRotating(uint32_t) : IStrategy(kVpMethodImageRotating) {}

int32_t CImageRotating::Process(int32_t angle, VpPicture* src, VpPicture* dst) {
  PRotateFunc rotate;
  // The angle is judged before the pointers, so an unknown angle with null records answers
  // kVpNotSupported.
  switch (angle) {
    case 90: rotate = RotateImage90_c; break;
    case 180: rotate = RotateImage180_c; break;
    case 270: rotate = RotateImage270_c; break;
    default: return kVpNotSupported;
  }
  if (src == nullptr || dst == nullptr) return kVpInvalidParam;
  const bool planar = src->eFormat == kVpFormatI420;
  if (!planar && !IsPacked(src->eFormat)) return kVpNotSupported;
  // Below 8 bits a sample would be 0 bytes and nothing would move.
  const int32_t bytes = src->iSizeInBits / 8;
  if (bytes <= 0) return kVpNotSupported;
  // Sizes come from the source record alone. The destination's rectangle is not read, so its
  // planes must already have room for the turned picture.
  const int32_t width = src->sRect.iRectWidth;
  const int32_t height = src->sRect.iRectHeight;
  if (width <= 0 || height <= 0) return kVpInvalidParam;
  const int planes = planar ? 3 : 1;
  for (int plane = 0; plane < planes; ++plane)
    if (src->pPixel[plane] == nullptr || dst->pPixel[plane] == nullptr) return kVpInvalidParam;
  for (int plane = 0; plane < planes; ++plane) {
    // Chroma sizes round down, so a width of 5 moves 2 chroma columns.
    const int32_t shift = plane == 0 ? 0 : 1;
    rotate(static_cast<const uint8_t*>(src->pPixel[plane]), static_cast<uint8_t*>(dst->pPixel[plane]), bytes,
           width >> shift, height >> shift);
  }
  return kVpSuccess;
}

}  // namespace WelsVP
