/*
 * Picks one luma and one chroma kernel for the processor at construction, then runs them on single
 * planes or on a whole picture. A whole picture is taken as tightly packed planes, each row as
 * long as the plane is wide, with chroma straight after luma. The mask steers only the
 * whole-picture call; the single-plane calls filter whatever they are given.
 */
#include "pxf/bide.h"

#include "pxf/pxf_cpu.h"
#include "pxf/pxf_runtime.h"

namespace pxf {
namespace {

constexpr int kPlaneY = 0x1;
constexpr int kPlaneU = 0x2;
constexpr int kPlaneV = 0x4;

}  // namespace

Bide::Bide(int planes, int threads) : planes_(planes) {
  (void)threads;
  pxf_log(kPxfLogInfo, "Bide", 15, "init bide, bide_planes = %d, bide_threads = %d", planes, 1);
  // SSE4.1 brings only a chroma kernel and AVX2 only a luma one, so each is chosen by itself and
  // the portable default stays where a check fails.
  if (pxf_cpu_has_sse41()) {
    chroma_ = bide_chroma_sse4;
    pxf_log(kPxfLogInfo, "Bide", 23, "bide: CPU can support SSE4");
  }
  if (pxf_cpu_has_avx2()) {
    luma_ = bide_luma_avx2;
    pxf_log(kPxfLogInfo, "Bide", 30, "bide: CPU can support AVX2");
  }
}

int Bide::config(int planes, int threads) {
  (void)threads;
  if (planes < 8) planes_ = planes;
  pxf_log(kPxfLogInfo, "config", 57, "config bide, bide_planes = %d, bide_threads = %d", planes_, 1);
  return kPxfOk;
}

int Bide::process_luma(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height) {
  // The kernels do not check a plane they filter in place, so bad arguments have to be stopped
  // here.
  const int checked = pxf_check_planes(src, src_stride, dst, dst_stride, width, height);
  if (checked != kPxfOk) return checked;
  luma_(src, src_stride, dst, dst_stride, width, height);
  return kPxfOk;
}

int Bide::process_chroma(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height) {
  const int checked = pxf_check_planes(src, src_stride, dst, dst_stride, width, height);
  if (checked != kPxfOk) return checked;
  chroma_(src, src_stride, dst, dst_stride, width, height);
  return kPxfOk;
}

int Bide::process(const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width, int height) {
  const int checked = pxf_check_planes(src, width, dst, width, width, height);
  if (checked != kPxfOk) return checked;
  if (planes_ & kPlaneY) luma_(src, width, dst, width, width, height);
  const int64_t luma = pxf_luma_size(width, height);
  if (src_format != kPxfFormatI420 || dst_format != kPxfFormatI420) {
    if (src != dst) pxf_copy_chroma(src + luma, width, height, src_format, dst + luma, dst_format);
    return kPxfOk;
  }
  const int cw = width >> 1;
  const int ch = height >> 1;
  // Widened before multiplying, so that large pictures do not overflow int. A 32 x 16 picture has
  // chroma planes of 16 x 8 = 128 bytes: U starts at 512, V at 640.
  const int64_t plane_size = static_cast<int64_t>(cw) * ch;
  const int bits[2] = {kPlaneU, kPlaneV};
  for (int i = 0; i < 2; ++i) {
    const uint8_t* from = src + luma + i * plane_size;
    uint8_t* to = dst + luma + i * plane_size;
    if (planes_ & bits[i])
      chroma_(from, cw, to, cw, cw, ch);
    else
      pxf_copy_plane(from, cw, to, cw, cw, ch);
  }
  return kPxfOk;
}

}  // namespace pxf
