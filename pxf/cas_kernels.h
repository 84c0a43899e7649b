#ifndef PXF_CAS_KERNELS_H_
#define PXF_CAS_KERNELS_H_

#include <math.h>
#include <stdint.h>

#include <algorithm>

// Cas's sharpening kernels over rows [first_row, end_row) of a luma plane.
// They read only the source, so any split of the rows gives the same picture.

namespace pxf {

typedef void (*CasKernel)(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height,
                          float strength, int first_row, int end_row);

void cas_sharpen_c(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height,
                   float strength, int first_row, int end_row);
// Keeps a two-pixel border of the picture equal to the source.
void cas_sharpen_avx2(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height,
                      float strength, int first_row, int end_row);

// Internal linkage: the portable and vector files each keep their own copy
// (a shared inline copy could be one compiled for a later instruction set).
namespace {

// The negative divisor of the neighbours' weight.
inline float CasDivisor(float strength) {
  const float scaled = strength * -11.99f;
  const float shifted = scaled + 16.0f;
  return -shifted;
}

// The window's amplitude: sqrt of its clamped ratio. mx > 0.
inline float CasAmplitude(int mn, int mx) {
  float ratio = static_cast<float>(std::min(mn, 511 - mx)) / static_cast<float>(mx);
  ratio = std::min(std::max(ratio, 0.0f), 1.0f);
  return sqrtf(ratio);
}

// The mixed pixel. For strengths between about 1.0 and 1.34 the denominator
// can vanish: the quotient is clamped before truncation, and a result that is
// not finite keeps the centre value.
inline uint8_t CasMix(int cross_sum, int centre, float weight) {
  const float num = static_cast<float>(cross_sum) * weight + static_cast<float>(centre);
  const float den = weight * 4.0f + 1.0f;
  const float out = num / den;
  if (!std::isfinite(out)) return static_cast<uint8_t>(centre);
  return static_cast<uint8_t>(static_cast<int>(std::min(std::max(out, 0.0f), 255.0f)));
}

// The result at column x of row `mid`, edges repeating the border pixel. The
// weight is amp / divisor in the portable form and amp * (1 / divisor) in the
// vector form (`reciprocal`, given as 1 / divisor).
inline uint8_t CasPixel(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int x, int width, float divisor,
                        bool reciprocal) {
  const int xl = std::max(x - 1, 0);
  const int xr = std::min(x + 1, width - 1);
  const int c = mid[x], l = mid[xl], r = mid[xr], u = up[x], d = down[x];
  const int mn_cross = std::min({c, l, r, u, d});
  const int mx_cross = std::max({c, l, r, u, d});
  const int mn_all = std::min({mn_cross, int{up[xl]}, int{up[xr]}, int{down[xl]}, int{down[xr]}});
  const int mx_all = std::max({mx_cross, int{up[xl]}, int{up[xr]}, int{down[xl]}, int{down[xr]}});
  const int mx = mx_cross + mx_all;
  if (mx == 0) return 0;  // an all-black window
  const float amp = CasAmplitude(mn_cross + mn_all, mx);
  return CasMix(l + u + r + d, c, reciprocal ? amp * divisor : amp / divisor);
}

}  // namespace
}  // namespace pxf

#endif  // PXF_CAS_KERNELS_H_
