// The SIMD forms of the quarter-sample operations over planes: the plane
// choice of the portable form, then one width kernel from the form's tables.
#include "codec/common/mc.h"
#include "codec/common/mc_planes.h"
#include "codec/common/planes_width.h"

namespace wels {
namespace {

// Binds one table of averaging kernels and one of copying kernels at compile time; a form differs
// from the others only in its two tables. Both tables are indexed by width >> 2, so widths 4, 8
// and 16 take entries 1, 2 and 4, and a width that is not a multiple of 4 would be served by the
// next narrower kernel.
template <const PPlanesAverageFunc (&kAverage)[kPlanesAverageWidths], const PPlanesCopyFunc (&kCopy)[kPlanesCopyWidths]>
struct QuarterForms {
  // Writes the block to dst in both cases, so a full or half position costs a plain copy here,
  // where Ref would hand out the plane itself.
  static void Block(uint8_t* dst, intptr_t dst_stride, const uint8_t* const planes[4], intptr_t plane_stride,
                    int32_t mvx, int32_t mvy, int32_t width, int32_t height) {
    // The vectors keep their whole-sample part: QuarterSources folds it into the source pointers,
    // so nothing is added to them afterwards.
    const SQuarterSources s = QuarterSources(planes, plane_stride, mvx, mvy);
    if (s.averaged)
      kAverage[width >> 2](dst, dst_stride, s.first, plane_stride, s.second, height);
    else
      kCopy[width >> 2](dst, dst_stride, s.first, plane_stride, height);
  }

  // buffer_stride is both input and output: on entry the stride of buffer, on return the stride of
  // the pointer handed back. A caller has to read the result with the returned stride and set it
  // again before the next call.
  static const uint8_t* Ref(uint8_t* buffer, intptr_t* buffer_stride, const uint8_t* const planes[4],
                            intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width, int32_t height) {
    const SQuarterSources s = QuarterSources(planes, plane_stride, mvx, mvy);
    // One plane already holds these samples, so buffer stays unwritten and the result points into
    // the caller's planes; it is valid only as long as they are and must not be written through.
    if (!s.averaged) {
      *buffer_stride = plane_stride;
      return s.first;
    }
    // Two planes are averaged into buffer at the caller's stride, which therefore stays as it was.
    kAverage[width >> 2](buffer, *buffer_stride, s.first, plane_stride, s.second, height);
    return buffer;
  }
};

using Mmxext = QuarterForms<g_kpfPlanesAverageMmxext, g_kpfPlanesCopyMmx>;
using Sse2 = QuarterForms<g_kpfPlanesAverageSse2, g_kpfPlanesCopySse2>;
using Ssse3 = QuarterForms<g_kpfPlanesAverageLine64, g_kpfPlanesCopySse2>;
using Avx2 = QuarterForms<g_kpfPlanesAverageAvx2, g_kpfPlanesCopySse2>;

}  // namespace

void WelsQuarterBlockFromPlanes_mmxext(uint8_t* dst, intptr_t dst_stride, const uint8_t* const planes[4],
                                  intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width, int32_t height) {
  Mmxext::Block(dst, dst_stride, planes, plane_stride, mvx, mvy, width, height);
}

const uint8_t* WelsQuarterRefFromPlanes_mmxext(uint8_t* buffer, intptr_t* buffer_stride, const uint8_t* const planes[4],
                                          intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width,
                                          int32_t height) {
  return Mmxext::Ref(buffer, buffer_stride, planes, plane_stride, mvx, mvy, width, height);
}

void WelsQuarterBlockFromPlanes_sse2(uint8_t* dst, intptr_t dst_stride, const uint8_t* const planes[4],
                                  intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width, int32_t height) {
  Sse2::Block(dst, dst_stride, planes, plane_stride, mvx, mvy, width, height);
}

const uint8_t* WelsQuarterRefFromPlanes_sse2(uint8_t* buffer, intptr_t* buffer_stride, const uint8_t* const planes[4],
                                          intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width,
                                          int32_t height) {
  return Sse2::Ref(buffer, buffer_stride, planes, plane_stride, mvx, mvy, width, height);
}

// Averages through the Line64 table but copies through the SSE2 one.
void WelsQuarterBlockFromPlanes_ssse3(uint8_t* dst, intptr_t dst_stride, const uint8_t* const planes[4],
                                  intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width, int32_t height) {
  Ssse3::Block(dst, dst_stride, planes, plane_stride, mvx, mvy, width, height);
}

const uint8_t* WelsQuarterRefFromPlanes_ssse3(uint8_t* buffer, intptr_t* buffer_stride, const uint8_t* const planes[4],
                                          intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width,
                                          int32_t height) {
  return Ssse3::Ref(buffer, buffer_stride, planes, plane_stride, mvx, mvy, width, height);
}

// Only the averaging is AVX2 here; full and half positions are copied by the SSE2 table.
void WelsQuarterBlockFromPlanes_avx2(uint8_t* dst, intptr_t dst_stride, const uint8_t* const planes[4],
                                  intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width, int32_t height) {
  Avx2::Block(dst, dst_stride, planes, plane_stride, mvx, mvy, width, height);
}

const uint8_t* WelsQuarterRefFromPlanes_avx2(uint8_t* buffer, intptr_t* buffer_stride, const uint8_t* const planes[4],
                                          intptr_t plane_stride, int32_t mvx, int32_t mvy, int32_t width,
                                          int32_t height) {
  return Avx2::Ref(buffer, buffer_stride, planes, plane_stride, mvx, mvy, width, height);
}

}  // namespace wels
