/*
 * Turns each whole macroblock's statistics into weights in one or two passes over arrays that
 * belong to the caller. Set stores the record with its pointers, Process runs TextureWeights and
 * then QpOffsets when intra costs are switched on, and Get hands back the average that Process
 * left in setup_. That order matters, because another Set replaces the entire record, average
 * included. Results go straight through the stored pointers, so the arrays must stay alive until
 * Process returns.
 */
#include "codec/processing/adaptive_quantization.h"

#include <math.h>

#include <algorithm>

namespace WelsVP {

namespace {

constexpr float kLambdaBase = 58.5225f;
constexpr float kMinWeight = 0.3f;
constexpr float kMaxWeight = 3.0f;

// The offset of a block whose intra cost is `intra` and inter cost `inter`.
float QpOffset(float strength, int32_t intra, int32_t inter) {
  // The cost is the divisor below, so a block without one gets no offset.
  if (intra <= 0)
    return 0.0f;
  const double i = static_cast<float>(intra);
  // Costs of 1000 and 200 at strength 1 give a gain of 800 and -log2(1.8), about -0.848; an inter
  // cost at or above the intra cost gives 0.
  const double gain = std::max(0.0, i - inter);
  return static_cast<float>(-(strength * log2((gain + i) / i)));
}

}  // namespace

CAdaptiveQuantization::CAdaptiveQuantization(uint32_t /*cpu_features*/) : IStrategy(kVpMethodAdaptiveQuantization) {}

int32_t CAdaptiveQuantization::Set(int32_t, void* param) { return CopyRecordIn(param, &setup_); }

int32_t CAdaptiveQuantization::Get(int32_t, void* param) {
  if (param == nullptr)
    return kVpInvalidParam;
  static_cast<AqSetup*>(param)->fAverMotionTextureIndexToDeltaQp = setup_.fAverMotionTextureIndexToDeltaQp;
  return kVpSuccess;
}

int32_t CAdaptiveQuantization::Process(int32_t, VpPicture* src, VpPicture*) {
  VaaCalcInfo* info = setup_.pCalcResult;
  if (info == nullptr || setup_.pMotionTextureUnit == nullptr)
    return kVpInvalidParam;
  const int32_t mb_width = src->sRect.iRectWidth >> 4, mb_height = src->sRect.iRectHeight >> 4;
  // Cleared before the early return, so that Get cannot report the previous picture's average.
  setup_.fAverMotionTextureIndexToDeltaQp = 0.0f;
  // Without a macroblock the geometric mean would be exp(0 / 0): nothing is
  // written and the average stays 0.
  if (mb_width == 0 || mb_height == 0)
    return kVpSuccess;
  TextureWeights(info, mb_width * mb_height);
  if (info->iIntraCostSwitch)
    QpOffsets(info, mb_width, mb_height);
  return kVpSuccess;
}

void CAdaptiveQuantization::TextureWeights(VaaCalcInfo* info, int32_t mbs) {
  const float n = static_cast<float>(mbs);
  float log_sum = 0.0f;
  for (int32_t m = 0; m < mbs; ++m) {
    // Widened because 256 samples of 255 sum to 65280, whose square overflows 32 signed bits.
    const int64_t sum = info->pSum16x16[m];
    const int32_t variance = info->pSumOfSquare16x16[m] - static_cast<int32_t>((sum * sum) >> 8);
    setup_.pMotionTextureUnit[m].iTextureIndex = variance;
    // The variance is still summed over 256 samples: 2560 becomes 10 here and a lambda of 78.5225.
    const float lambda = static_cast<float>(2 * (static_cast<uint32_t>(variance) >> 8)) + kLambdaBase;
    info->pLambdaFactor[m] = lambda;
    log_sum += log(static_cast<double>(lambda));
  }
  // Averaging logarithms gives the geometric mean without a huge product. It needs every lambda,
  // so pLambdaFactor holds raw lambdas until the second loop replaces them with weights.
  const double mean = exp(static_cast<double>(log_sum / n));
  float delta_sum = 0.0f;
  for (int32_t m = 0; m < mbs; ++m) {
    const float weight = std::min(std::max(static_cast<float>(info->pLambdaFactor[m] / mean), kMinWeight), kMaxWeight);
    info->pLambdaFactor[m] = weight;
    info->pDeltaQp[m] = 0.5f * weight;
    delta_sum += info->pDeltaQp[m];
  }
  setup_.fAverMotionTextureIndexToDeltaQp = delta_sum / n;
}

void CAdaptiveQuantization::QpOffsets(VaaCalcInfo* info, int32_t mb_width, int32_t mb_height) {
  const int32_t mbs = mb_width * mb_height;
  const float strength = info->fQuantStrength;
  float* qp = info->pMbtreeQp;
  info->fMbtreeQpAverage = 0.0f;
  for (int32_t m = 0; m < mbs; ++m) {
    const int32_t* inter = info->sad8x8 + 4 * m;
    if (info->iIntraBlockSize == 16) {
      qp[m] = QpOffset(strength, info->intrasad8x8[m], inter[0] + inter[1] + inter[2] + inter[3]);
    } else {
      const int32_t* intra = info->pIntraSad8x8 + 4 * m;
      float sum = 0.0f;
      for (int b = 0; b < 4; ++b)
        sum += QpOffset(strength, intra[b], inter[b]);
      qp[m] = 0.25f * sum;
    }
    info->fMbtreeQpAverage += qp[m];
  }
  // Each 2x2 group shares its mean; an odd last column or row keeps its own values.
  for (int32_t i = 0; i + 1 < mb_height; i += 2) {
    for (int32_t j = 0; j + 1 < mb_width; j += 2) {
      float* top = qp + i * mb_width + j;
      float* bottom = top + mb_width;
      const float mean = 0.25f * (top[0] + top[1] + bottom[0] + bottom[1]);
      top[0] = top[1] = bottom[0] = bottom[1] = mean;
    }
  }
  info->fMbtreeQpAverage /= static_cast<float>(mbs);
}

}  // namespace WelsVP
