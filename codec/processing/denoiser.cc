/*
 * Runs the noise filters over a picture in place, each plane on its own. Process checks the
 * planes, then hands luma and the two half-size chroma planes to their passes, which walk rows
 * downwards and groups rightwards. That order shows in the output, because later groups read
 * samples that earlier ones have already smoothed.
 */
#include "codec/processing/denoiser.h"

namespace WelsVP {
namespace {

// (1 2 1 / 2 4 2 / 1 2 1) / 16 around one sample.
void Smooth3x3(uint8_t* s, int32_t stride) {
  const uint8_t* up = s - stride;
  const uint8_t* down = s + stride;
  const int32_t sum = up[-1] + 2 * up[0] + up[1] + 2 * s[-1] + 4 * s[0] + 2 * s[1] + down[-1] + 2 * down[0] + down[1];
  s[0] = static_cast<uint8_t>(sum >> 4);
}

}  // namespace

CDenoiser::CDenoiser(uint32_t cpu_features) : IStrategy(kVpMethodDenoise) {
  wels::WelsInitDenoiseFuncs(&kernels_, cpu_features);
}

void CDenoiser::DenoiseLuma(uint8_t* plane, int32_t width, int32_t height, int32_t stride) {
  const int32_t b = border_;
  for (int32_t y = b; y < height - b; ++y) {
    uint8_t* row = plane + static_cast<intptr_t>(y) * stride;
    int32_t x = b;
    // A group must end before the right border: at width 20 groups start at 1 and 9, and columns
    // 17 and 18 go to the 3x3 filter.
    for (; x < width - 7 - b; x += 8) kernels_.pfDenoiseLuma8(row + x, stride);
    for (; x < width - b; ++x) Smooth3x3(row + x, stride);
  }
}

void CDenoiser::DenoiseChroma(uint8_t* plane, int32_t width, int32_t height, int32_t stride) {
  // The 5x5 window needs two samples on every side, hence 5 rows and 2 + 8 + 2 = 12 columns at
  // least.
  if (height < 5 || width <= 11) return;
  for (int32_t y = 2; y < height - 2; ++y) {
    uint8_t* row = plane + static_cast<intptr_t>(y) * stride;
    for (int32_t k = 0; k <= (width - 12) >> 3; ++k) kernels_.pfDenoiseChroma8(row + 2 + 8 * k, stride);
  }
}

int32_t CDenoiser::Process(int32_t, VpPicture* src, VpPicture*) {
  // Checked before any pass runs, so a missing plane leaves the whole picture unchanged.
  if (src == nullptr || src->pPixel[0] == nullptr || src->pPixel[1] == nullptr || src->pPixel[2] == nullptr)
    return kVpInvalidParam;
  const int32_t width = src->sRect.iRectWidth;
  const int32_t height = src->sRect.iRectHeight;
  if (plane_mask_ & 1) DenoiseLuma(static_cast<uint8_t*>(src->pPixel[0]), width, height, src->iStride[0]);
  if (plane_mask_ & 2) DenoiseChroma(static_cast<uint8_t*>(src->pPixel[1]), width >> 1, height >> 1, src->iStride[1]);
  if (plane_mask_ & 4) DenoiseChroma(static_cast<uint8_t*>(src->pPixel[2]), width >> 1, height >> 1, src->iStride[2]);
  return kVpSuccess;
}

}  // namespace WelsVP
