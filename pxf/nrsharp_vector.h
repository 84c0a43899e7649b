#ifndef PXF_NRSHARP_VECTOR_H_
#define PXF_NRSHARP_VECTOR_H_

// NrSharp's kernels over a vector of 16-bit lanes, for the instruction-set
// files to instantiate with their own operations (`Ops`: the lane type V,
// the lane count N and the operations below). They give the portable
// values exactly: vector steps run where every load stays inside the row
// and every store inside the plane; the columns left over, and the edge
// columns with their own tap rules, take the portable formulas.

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>

#include "pxf/nrsharp_kernels.h"

namespace pxf {

// Internal linkage: each instruction-set file keeps its own copy.
namespace {

template <typename Ops>
struct NrSharpVector {
  using V = typename Ops::V;
  static constexpr int N = Ops::N;

  // Horizontal sums of taps `gap` apart.
  template <int kGap>
  static void HorizontalSums(const uint8_t* p, int w, uint16_t* h) {
    int x = kGap;
    for (; x + N + kGap <= w; x += N)
      Ops::Store16(h + x, Ops::Add(Ops::Add(Ops::LoadBytes(p + x - kGap), Ops::LoadBytes(p + x)),
                                   Ops::LoadBytes(p + x + kGap)));
    for (; x < w - kGap; ++x) h[x] = static_cast<uint16_t>(p[x - kGap] + p[x] + p[x + kGap]);
    nrsharp_edge_sums(p, w, h, kGap);
  }

  // (57 * sum + 256) >> 9 = (3648 * sum + 2^14) >> 15, the rounding
  // high-half product.
  static V BoxValue(V sum) { return Ops::MulHrs(sum, Ops::Set1(3648)); }

  template <int kGap>
  static void Box(uint8_t* out, int16_t* hp, const uint8_t* src, int width, int rows, uint16_t* tmp, int pitch,
                  int src_stride) {
    for (int y = 0; y < rows; ++y)
      HorizontalSums<kGap>(src + static_cast<int64_t>(y) * src_stride, width, tmp + static_cast<int64_t>(y) * pitch);
    for (int y = 0; y < rows; ++y) {
      // A missing row takes the centre row.
      const int up = y < kGap ? y : y - kGap;
      const int down = y >= rows - kGap ? y : y + kGap;
      const uint16_t* hu = tmp + static_cast<int64_t>(up) * pitch;
      const uint16_t* hc = tmp + static_cast<int64_t>(y) * pitch;
      const uint16_t* hd = tmp + static_cast<int64_t>(down) * pitch;
      const uint8_t* p = src + static_cast<int64_t>(y) * src_stride;
      uint8_t* o = out + static_cast<int64_t>(y) * pitch;
      int16_t* q = hp != nullptr ? hp + static_cast<int64_t>(y) * pitch : nullptr;
      int x = 0;
      for (; x + N <= width; x += N) {
        const V sum = Ops::Add(Ops::Add(Ops::Load16(hu + x), Ops::Load16(hc + x)), Ops::Load16(hd + x));
        Ops::StoreBytes(o + x, BoxValue(sum));
        if (q != nullptr) Ops::Store16(q + x, Ops::Sub(Ops::Mullo(Ops::LoadBytes(p + x), Ops::Set1(9)), sum));
      }
      for (; x < width; ++x) {
        const int sum = hu[x] + hc[x] + hd[x];
        o[x] = static_cast<uint8_t>((57 * sum + 256) >> 9);
        if (q != nullptr) q[x] = static_cast<int16_t>(9 * p[x] - sum);
      }
    }
  }

  static void Filter(uint8_t* dst, uint8_t* a, const uint8_t* b, const int16_t* hp, const uint8_t* src, int width,
                     float noise_threshold, float sharp_str, int rows, uint16_t* tmp, int pitch, int src_stride,
                     int dst_stride, uint8_t* m, int skip_top, int skip_bottom) {
    const NrSharpConstants k = nrsharp_constants(noise_threshold, sharp_str);
    for (int y = 0; y < rows; ++y) {
      const int16_t* h = hp + static_cast<int64_t>(y) * pitch;
      uint8_t* magnitude = a + static_cast<int64_t>(y) * pitch;
      int x = 0;
      for (; x + N <= width; x += N) Ops::StoreBytes(magnitude + x, Ops::Abs(Ops::Load16(h + x)));
      for (; x < width; ++x) magnitude[x] = static_cast<uint8_t>(std::min(abs(h[x]), 255));
    }
    Box<1>(m, nullptr, a, width, rows, tmp, pitch, pitch);
    const V slope = Ops::Set1(static_cast<int16_t>(k.slope));
    const V offset = Ops::Set1(static_cast<int16_t>(k.offset));
    const V gain = Ops::Set1(static_cast<int16_t>(k.gain));
    const V full = Ops::Set1(256);
    const V zero = Ops::Set1(0);
    const V coring = Ops::Set1(kNrSharpCoring);
    const V limit = Ops::Set1(kNrSharpMaxCorrection);
    for (int y = skip_top; y < rows - skip_bottom; ++y) {
      const int64_t row = static_cast<int64_t>(y) * pitch;
      const uint8_t* p = src + static_cast<int64_t>(y) * src_stride;
      uint8_t* out = dst + static_cast<int64_t>(y) * dst_stride;
      int x = 0;
      for (; x + N <= width; x += N) {
        const V pv = Ops::LoadBytes(p + x);
        const V alpha = Ops::Min(Ops::Max(Ops::Sub(Ops::Mullo(slope, Ops::LoadBytes(m + row + x)), offset), zero), full);
        // At most 255 x 256 + 128: unsigned 16-bit lanes.
        const V blend = Ops::Add(Ops::Add(Ops::Mullo(alpha, pv), Ops::Mullo(Ops::Sub(full, alpha), Ops::LoadBytes(b + row + x))),
                                 Ops::Set1(128));
        const V base = Ops::Srli8(blend);
        const V high = Ops::Load16(hp + row + x);
        // (|hp| - t) k + 128 passes 16 bits once k > 32: a 32-bit product.
        const V cored = Ops::SubsU(Ops::Abs(high), coring);
        const V correction = Ops::Min(Ops::MulRound8(cored, gain), limit);
        Ops::StoreBytes(out + x, Ops::Add(base, Ops::Sign(correction, high)));
      }
      for (; x < width; ++x) out[x] = nrsharp_pixel(p[x], b[row + x], hp[row + x], m[row + x], k);
    }
  }
};

}  // namespace
}  // namespace pxf

#endif  // PXF_NRSHARP_VECTOR_H_
