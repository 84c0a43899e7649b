/*
 * Checks and copies picture planes, and rearranges 4:2:0 chroma between planar and interleaved
 * layouts. One conversion entry picks among three byte loops and swaps the plane pointers it
 * passes, so that the same loops serve both interleaved orders. Nothing is kept between calls, and
 * the copy functions take their sizes unchecked, so a caller has to validate them first.
 */
#include "pxf/pxf_picture.h"

#include <string.h>

#include <utility>

namespace pxf {
namespace {

void Interleave(const uint8_t* first, const uint8_t* second, int64_t pairs, uint8_t* dst) {
  for (int64_t i = 0; i < pairs; ++i) {
    dst[2 * i] = first[i];
    dst[2 * i + 1] = second[i];
  }
}

void Deinterleave(const uint8_t* src, int64_t pairs, uint8_t* first, uint8_t* second) {
  for (int64_t i = 0; i < pairs; ++i) {
    first[i] = src[2 * i];
    second[i] = src[2 * i + 1];
  }
}

// Also safe in place.
void SwapPairs(const uint8_t* src, int64_t pairs, uint8_t* dst) {
  for (int64_t i = 0; i < pairs; ++i) {
    // Both bytes are read before either is written, which is what lets dst equal src.
    const uint8_t a = src[2 * i];
    const uint8_t b = src[2 * i + 1];
    dst[2 * i] = b;
    dst[2 * i + 1] = a;
  }
}

}  // namespace

int pxf_check_planes(const uint8_t* src, int src_stride, const uint8_t* dst, int dst_stride, int width, int height) {
  if (src == nullptr || dst == nullptr || width < 0 || height < 0) return kPxfInvalidPlanes;
  return src_stride < width || dst_stride < width ? kPxfInvalidPlanes : kPxfOk;
}

void pxf_copy_chroma(const uint8_t* src, int width, int height, int src_format, uint8_t* dst, int dst_format) {
  const int64_t pairs = pxf_luma_size(width, height) / 4;
  if (src_format == dst_format) {
    if (src != dst) memmove(dst, src, static_cast<size_t>(pxf_luma_size(width, height) / 2));
    return;
  }
  // Without this range check an unknown format could land on a real case: I420 with format 5 gives
  // 0 * 3 + 5 = 5, the key of NV12 to NV21.
  const auto known = [](int format) { return format >= kPxfFormatI420 && format <= kPxfFormatNv21; };
  if (!known(src_format) || !known(dst_format)) return;
  switch (src_format * 3 + dst_format) {
    case kPxfFormatNv21 * 3 + kPxfFormatI420:
      // NV21 holds V first, so the first byte of each pair goes to the second plane.
      Deinterleave(src, pairs, dst + pairs, dst);
      break;
    case kPxfFormatNv12 * 3 + kPxfFormatI420:
      Deinterleave(src, pairs, dst, dst + pairs);
      break;
    case kPxfFormatI420 * 3 + kPxfFormatNv21:
      Interleave(src + pairs, src, pairs, dst);
      break;
    case kPxfFormatI420 * 3 + kPxfFormatNv12:
      Interleave(src, src + pairs, pairs, dst);
      break;
    case kPxfFormatNv21 * 3 + kPxfFormatNv12:
    case kPxfFormatNv12 * 3 + kPxfFormatNv21:
      SwapPairs(src, pairs, dst);
      break;
    default:
      break;
  }
}

void pxf_copy_plane(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height) {
  if (src == dst) return;
  for (int y = 0; y < height; ++y)
    memcpy(dst + static_cast<int64_t>(y) * dst_stride, src + static_cast<int64_t>(y) * src_stride, static_cast<size_t>(width));
}

}  // namespace pxf
