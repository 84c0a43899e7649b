/*
 * Replicates the edge samples of a picture plane into the memory around it and selects the kernels
 * that do so. WelsInitExpandPictureFuncs fills a table from the CPU flags, while WelsExpandPicture
 * takes its kernels as arguments and runs them on Y, Cb and Cr in place. The portable kernels
 * share ExpandBorder and differ only in border width.
 */
#include "codec/common/expand_picture.h"

#include <string.h>

#include "codec/common/cpu_features.h"

namespace wels {
namespace {

// Needs width and height of at least 1 and a stride of at least width + 2 * border, or
// neighbouring rows would overwrite each other.
void ExpandBorder(uint8_t* plane, int32_t stride, int32_t width, int32_t height, int32_t border) {
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = plane + static_cast<intptr_t>(y) * stride;
    memset(row - border, row[0], border);
    memset(row + width, row[width - 1], border);
  }
  const int32_t full = width + 2 * border;
  const uint8_t* top = plane - border;
  const uint8_t* bottom = top + static_cast<intptr_t>(height - 1) * stride;
  // Rows 0 and height - 1 already carry their side borders here, so copying them whole also fills
  // the corners.
  for (int32_t k = 1; k <= border; ++k) {
    memcpy(plane - border - static_cast<intptr_t>(k) * stride, top, full);
    memcpy(plane - border + static_cast<intptr_t>(height - 1 + k) * stride, bottom, full);
  }
}

}  // namespace

void WelsExpandLumaBorder_c(uint8_t* plane, int32_t stride, int32_t width, int32_t height) {
  ExpandBorder(plane, stride, width, height, kLumaBorder);
}

void WelsExpandChromaBorder_c(uint8_t* plane, int32_t stride, int32_t width, int32_t height) {
  ExpandBorder(plane, stride, width, height, kChromaBorder);
}

void WelsInitExpandPictureFuncs(SBorderExpandKernels* kernels, uint32_t cpu_features) {
  kernels->pfExpandLumaBorder = WelsExpandLumaBorder_c;
  kernels->pfExpandChromaBorder[0] = WelsExpandChromaBorder_c;
  kernels->pfExpandChromaBorder[1] = WelsExpandChromaBorder_c;
  if (cpu_features & CPU_FEATURE_SSE2) {
    kernels->pfExpandLumaBorder = WelsExpandLumaBorder_sse2;
    kernels->pfExpandChromaBorder[0] = WelsExpandChromaBorder_sse2;
    kernels->pfExpandChromaBorder[1] = WelsExpandChromaBorderMod16_sse2;
  }
}

void WelsExpandPicture(uint8_t* const planes[3], int32_t width, int32_t height, const int32_t strides[3],
                       PExpandBorderFunc expand_luma, const PExpandBorderFunc expand_chroma[2]) {
  expand_luma(planes[0], strides[0], width, height);
  const int32_t chroma_width = width >> 1;
  const int32_t chroma_height = height >> 1;
  // Luma width 30 gives chroma 15 and the portable form, 48 gives 24 and slot 0, 64 gives 32 and
  // slot 1.
  const PExpandBorderFunc chroma =
      chroma_width < 16 ? WelsExpandChromaBorder_c : expand_chroma[chroma_width % 16 == 0 ? 1 : 0];
  chroma(planes[1], strides[1], chroma_width, chroma_height);
  chroma(planes[2], strides[2], chroma_width, chroma_height);
}

}  // namespace wels
