/*
 * Shrinks a picture of one full-size plane and two half-size planes. Process picks between a
 * direct path, which makes one kernel pass over the source, and a buffered path, which halves the
 * picture back and forth between two scratch pictures until the target is near. Both end in the
 * bilinear kernels when no exact ratio fits. The scratch planes live as long as the object and
 * each buffered call may overwrite them, so one object must not run two calls at once.
 */
#include "codec/processing/downsampling.h"

#include <assert.h>

#include "codec/processing/vp_memory.h"

namespace WelsVP {

namespace {

// The scratch planes hold the result of a first halving, so a 3840 wide source just fits. Both
// 1920 and its chroma half 960 are multiples of 32, so rounding a row up to 32 never outgrows the
// plane.
constexpr int32_t kBufferWidth = 1920;
constexpr int32_t kBufferHeight = 1088;
constexpr uint32_t kBufferPlaneSizes[3] = {kBufferWidth * kBufferHeight, kBufferWidth* kBufferHeight / 4,
                                           kBufferWidth* kBufferHeight / 4};

// The mask works only when multiple is a power of two: RoundUp(1290, 32) is 1321 with its low five
// bits cleared, 1312.
int32_t RoundUp(int32_t v, int32_t multiple) { return (v + multiple - 1) & ~(multiple - 1); }

}  // namespace

CDownsampling::CDownsampling(uint32_t cpu_features) : IStrategy(kVpMethodDownsampling) {
  wels::WelsInitDownsampleFuncs(&kernels_, cpu_features);
  for (auto& set : buffers_) {
    for (int p = 0; p < 3; ++p) {
      set[p] = static_cast<uint8_t*>(VpMalloc(kBufferPlaneSizes[p]));
      buffers_available_ = buffers_available_ && set[p] != nullptr;
    }
  }
  // One missing plane gives up all six, so the flag alone tells Process whether the buffered path
  // may run.
  if (!buffers_available_)
    FreeBuffers();
}

CDownsampling::~CDownsampling() { FreeBuffers(); }

void CDownsampling::FreeBuffers() {
  for (auto& set : buffers_) {
    for (uint8_t*& plane : set) {
      VpFree(plane);
      // The null keeps the destructor from freeing the same block again after the constructor has
      // already given the buffers up.
      plane = nullptr;
    }
  }
}

CDownsampling::Planes CDownsampling::PlanesOf(const VpPicture& p) {
  Planes planes;
  for (int i = 0; i < 3; ++i) {
    planes.plane[i] = static_cast<uint8_t*>(p.pPixel[i]);
    planes.stride[i] = p.iStride[i];
  }
  return planes;
}

int32_t CDownsampling::Process(int32_t, VpPicture* src, VpPicture* dst) {
  // The framework checks a record's sizes only when it has a Y plane: a
  // picture without all three planes would be read or written through null.
  for (int p = 0; p < 3; ++p) {
    if (src->pPixel[p] == nullptr || dst->pPixel[p] == nullptr)
      return kVpInvalidParam;
  }
  const int32_t sw = src->sRect.iRectWidth, sh = src->sRect.iRectHeight;
  const int32_t dw = dst->sRect.iRectWidth, dh = dst->sRect.iRectHeight;
  // The test is on the halved size because the full source is never copied into a buffer: 3840
  // gives 1920 and goes buffered, 4096 gives 2048 and goes direct.
  if ((sw >> 1) > kBufferWidth || (sh >> 1) > kBufferHeight || !buffers_available_)
    ScaleDirect(PlanesOf(*dst), dw, dh, PlanesOf(*src), sw, sh);
  else
    ScaleBuffered(PlanesOf(*dst), dw, dh, PlanesOf(*src), sw, sh);
  return kVpSuccess;
}

void CDownsampling::ScaleDirect(const Planes& dst, int32_t dw, int32_t dh, const Planes& src, int32_t sw, int32_t sh) {
  // The ratios are compared after integer division, so a remainder does not rule out an exact
  // kernel: 4096x2160 to 1365x720 still counts as 3:1.
  if (dw == sw >> 1 && dh == sh >> 1) {
    HalvePlanes(dst, src, sw, sh);
  } else if (dw == sw >> 2 && dh == sh >> 2) {
    kernels_.pfDownsampleQuarter(dst.plane[0], dst.stride[0], src.plane[0], src.stride[0], sw, sh);
    for (int p = 1; p < 3; ++p)
      kernels_.pfDownsampleQuarter(dst.plane[p], dst.stride[p], src.plane[p], src.stride[p], sw >> 1, sh >> 1);
  } else if (dw == sw / 3 && dh == sh / 3) {
    // This kernel takes the destination height, unlike the half and quarter kernels, which take
    // the source height.
    kernels_.pfDownsampleThird(dst.plane[0], dst.stride[0], src.plane[0], src.stride[0], sw, dh);
    for (int p = 1; p < 3; ++p)
      kernels_.pfDownsampleThird(dst.plane[p], dst.stride[p], src.plane[p], src.stride[p], sw >> 1, dh >> 1);
  } else {
    ScaleGeneral(dst, dw, dh, src, sw, sh);
  }
}

void CDownsampling::ScaleBuffered(const Planes& dst, int32_t dw, int32_t dh, const Planes& src, int32_t sw,
                                  int32_t sh) {
  if (dw == sw >> 1 && dh == sh >> 1) {
    HalvePlanes(dst, src, sw, sh);
    return;
  }
  // Another halving would leave at least one side no larger than the target, so the bilinear
  // kernels take over. One side is enough: 1280x720 to 700x100 is never halved.
  if (dw >= sw >> 1 || dh >= sh >> 1) {
    ScaleGeneral(dst, dw, dh, src, sw, sh);
    return;
  }
  Planes current = src;
  int32_t cw = sw, ch = sh;
  // Flipping target keeps a halving from reading and writing the same buffer. For 1280x720 to
  // 300x170, buffer 0 gets 640x360, buffer 1 gets 320x180, and since 300 >= 160 the general
  // kernels finish from there.
  for (int target = 0;; target ^= 1) {
    Planes next;
    for (int p = 0; p < 3; ++p)
      next.plane[p] = buffers_[target][p];
    // Strides that are multiples of 32 leave room for the rounded width Halve writes and send the
    // next round to its 32-sample kernel. A width of 1290 gives 645, so a stride of 672.
    next.stride[0] = RoundUp(cw >> 1, 32);
    next.stride[1] = next.stride[2] = RoundUp(cw >> 2, 32);
    HalvePlanes(next, current, cw, ch);
    current = next;
    cw >>= 1;
    ch >>= 1;
    if (dw == cw >> 1 && dh == ch >> 1) {
      HalvePlanes(dst, current, cw, ch);
      return;
    }
    if (dw >= cw >> 1 || dh >= ch >> 1) {
      ScaleGeneral(dst, dw, dh, current, cw, ch);
      return;
    }
  }
}

void CDownsampling::HalvePlanes(const Planes& dst, const Planes& src, int32_t w, int32_t h) {
  Halve(dst.plane[0], dst.stride[0], src.plane[0], src.stride[0], w, h);
  for (int p = 1; p < 3; ++p)
    Halve(dst.plane[p], dst.stride[p], src.plane[p], src.stride[p], w >> 1, h >> 1);
}

void CDownsampling::Halve(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t w,
                          int32_t h) {
  // An odd last column is dropped before rounding up. With w 1290, a stride of 1312 gives a width
  // of 1312 and 656 samples written per row, while a stride of 1296 gives 1296 and 648.
  const int32_t even = w & ~1;
  if (src_stride % 32 == 0) {
    const int32_t width = RoundUp(even, 32);
    assert(dst_stride >= width / 2 && "the destination rows have no room for the rounded halving");
    kernels_.pfDownsampleHalfW32(dst, dst_stride, src, src_stride, width, h);
  } else {
    const int32_t width = RoundUp(even, 16);
    assert(dst_stride >= width / 2 && "the destination rows have no room for the rounded halving");
    kernels_.pfDownsampleHalfW16(dst, dst_stride, src, src_stride, width, h);
  }
}

void CDownsampling::ScaleGeneral(const Planes& dst, int32_t dw, int32_t dh, const Planes& src, int32_t sw, int32_t sh) {
  // Luma is scaled before the chroma sizes are tested, so a 200x1 target still gets its row.
  kernels_.pfDownsampleGeneralFast(dst.plane[0], dst.stride[0], dw, dh, src.plane[0], src.stride[0], sw, sh);
  // A destination 1 sample wide or high has no chroma to scale (and the
  // kernels would write the row above a picture of no rows).
  if ((dw >> 1) == 0 || (dh >> 1) == 0 || (sw >> 1) == 0 || (sh >> 1) == 0)
    return;
  for (int p = 1; p < 3; ++p)
    kernels_.pfDownsampleGeneralAccurate(dst.plane[p], dst.stride[p], dw >> 1, dh >> 1, src.plane[p], src.stride[p],
                                         sw >> 1, sh >> 1);
}

}  // namespace WelsVP
