#ifndef PXF_BIDE_H_
#define PXF_BIDE_H_

#include <stdint.h>

#include "pxf/bide_kernels.h"

namespace pxf {

// The denoising filter: edge-preserving luma smoothing and a low-pass chroma
// kernel, the planes chosen by a mask (0x1 Y, 0x2 U, 0x4 V). It runs on the
// calling thread; one caller at a time per filter.
class Bide {
 public:
  // `threads` is ignored; the mask is taken as it is.
  Bide(int planes, int threads);

  // A mask below 8 replaces the current one; threads is ignored.
  int config(int planes, int threads);
  int process_luma(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height);
  int process_chroma(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height);
  // A whole 4:2:0 picture; planar chroma is filtered as the mask says.
  int process(const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width, int height);

  int planes() const { return planes_; }

 private:
  int planes_;
  BideKernel luma_ = bide_luma_c;
  BideKernel chroma_ = bide_chroma_c;
};

}  // namespace pxf

#endif  // PXF_BIDE_H_
