#ifndef CODEC_COMMON_EXPAND_PICTURE_H_
#define CODEC_COMMON_EXPAND_PICTURE_H_

// Picture border expansion: every sample of the border repeats the nearest
// picture sample, so motion compensation may read up to the border's width
// outside a reference picture.

#include <stdint.h>

namespace wels {

constexpr int32_t kLumaBorder = 32;
constexpr int32_t kChromaBorder = 16;

// (top-left picture sample, stride, width, height); writes only the border.
typedef void (*PExpandBorderFunc)(uint8_t* plane, int32_t stride, int32_t width, int32_t height);

struct SBorderExpandKernels {
  PExpandBorderFunc pfExpandLumaBorder;
  // [0] any chroma width, [1] chroma widths that are a multiple of 16.
  PExpandBorderFunc pfExpandChromaBorder[2];
};

// Portable forms first, then the SSE2 forms under CPU_FEATURE_SSE2.
void WelsInitExpandPictureFuncs(SBorderExpandKernels* kernels, uint32_t cpu_features);

// Expands Y by 32 and Cb, Cr by 16. Chroma narrower than 16 takes the
// portable path whatever the table holds.
void WelsExpandPicture(uint8_t* const planes[3], int32_t width, int32_t height, const int32_t strides[3],
                       PExpandBorderFunc expand_luma, const PExpandBorderFunc expand_chroma[2]);

void WelsExpandLumaBorder_c(uint8_t* plane, int32_t stride, int32_t width, int32_t height);
void WelsExpandChromaBorder_c(uint8_t* plane, int32_t stride, int32_t width, int32_t height);
// Plane pointer and stride multiples of 16; width a multiple of 16.
void WelsExpandLumaBorder_sse2(uint8_t* plane, int32_t stride, int32_t width, int32_t height);
void WelsExpandChromaBorderMod16_sse2(uint8_t* plane, int32_t stride, int32_t width, int32_t height);
// Plane pointer and stride multiples of 16; width a multiple of 8.
void WelsExpandChromaBorder_sse2(uint8_t* plane, int32_t stride, int32_t width, int32_t height);

}  // namespace wels

#endif  // CODEC_COMMON_EXPAND_PICTURE_H_
