#ifndef CODEC_COMMON_MC_LUMA_POSITIONS_H_
#define CODEC_COMMON_MC_LUMA_POSITIONS_H_

// The sixteen luma positions composed from one kernel set: the full sample,
// the three half samples and the rounded average of two 16x16 stack blocks.
// `Kernels` provides Copy, Hor, Ver, Cen (block kernels of the position
// table's signature, widths up to 16) and Average (as WelsSampleAverage).

#include <assert.h>
#include <stdint.h>

#include "codec/common/mc.h"

namespace wels {

enum class ELumaOperand { kFull, kHor, kVer, kCen };

template <typename Kernels>
struct SLumaPositions {
  static constexpr int32_t kBlock = 16;

  static void Compute(ELumaOperand op, const uint8_t* src, int32_t src_stride, uint8_t* block, int32_t width,
                      int32_t height) {
    switch (op) {
      case ELumaOperand::kFull: Kernels::Copy(src, src_stride, block, kBlock, width, height); break;
      case ELumaOperand::kHor: Kernels::Hor(src, src_stride, block, kBlock, width, height); break;
      case ELumaOperand::kVer: Kernels::Ver(src, src_stride, block, kBlock, width, height); break;
      case ELumaOperand::kCen: Kernels::Cen(src, src_stride, block, kBlock, width, height); break;
    }
  }

  // avg(A at (ax, ay), B at (bx, by)): the offsets are the x+1 and y+1
  // shifts of the position table.
  template <ELumaOperand kA, int kAx, int kAy, ELumaOperand kB, int kBx, int kBy>
  static void Average(const uint8_t* src, int32_t src_stride, uint8_t* dst, int32_t dst_stride, int32_t width,
                      int32_t height) {
    assert(width <= kBlock && height <= kBlock);
    alignas(16) uint8_t b[kBlock * kBlock];
    Compute(kB, src + kBx + static_cast<intptr_t>(kBy) * src_stride, src_stride, b, width, height);
    const uint8_t* a_src = src + kAx + static_cast<intptr_t>(kAy) * src_stride;
    if (kA == ELumaOperand::kFull) {
      // The full samples are averaged where they lie, not copied first.
      Kernels::Average(dst, dst_stride, a_src, src_stride, b, kBlock, width, height);
      return;
    }
    alignas(16) uint8_t a[kBlock * kBlock];
    Compute(kA, a_src, src_stride, a, width, height);
    Kernels::Average(dst, dst_stride, a, kBlock, b, kBlock, width, height);
  }

  using O = ELumaOperand;

  // Indexed by fx * 4 + fy; the H.264 names of the positions beside.
  static constexpr PLumaHalfFunc kTable[16] = {
      Kernels::Copy,                        // (0,0) G
      Average<O::kFull, 0, 0, O::kVer, 0, 0>,  // (0,1) d
      Kernels::Ver,                         // (0,2) h
      Average<O::kFull, 0, 1, O::kVer, 0, 0>,  // (0,3) n
      Average<O::kFull, 0, 0, O::kHor, 0, 0>,  // (1,0) a
      Average<O::kHor, 0, 0, O::kVer, 0, 0>,   // (1,1) e
      Average<O::kVer, 0, 0, O::kCen, 0, 0>,   // (1,2) i
      Average<O::kHor, 0, 1, O::kVer, 0, 0>,   // (1,3) p
      Kernels::Hor,                         // (2,0) b
      Average<O::kHor, 0, 0, O::kCen, 0, 0>,   // (2,1) f
      Kernels::Cen,                         // (2,2) j
      Average<O::kHor, 0, 1, O::kCen, 0, 0>,   // (2,3) q
      Average<O::kFull, 1, 0, O::kHor, 0, 0>,  // (3,0) c
      Average<O::kHor, 0, 0, O::kVer, 1, 0>,   // (3,1) g
      Average<O::kVer, 1, 0, O::kCen, 0, 0>,   // (3,2) k
      Average<O::kHor, 0, 1, O::kVer, 1, 0>,   // (3,3) r
  };
};

}  // namespace wels

#endif  // CODEC_COMMON_MC_LUMA_POSITIONS_H_
