#ifndef CODEC_ENCODER_MD_RECORD_H_
#define CODEC_ENCODER_MD_RECORD_H_

// The mode-decision record of one macroblock: what the macroblock loops set
// before each decision and the costs the decision steps hand on.

#include <stdint.h>

namespace wels {

struct SWelsSvcCodingParam;

struct SWelsMD {
  const SWelsSvcCodingParam* pParam;
  int32_t iLambda;     // of the macroblock's QP
  int32_t iCostLuma;   // the best luma cost so far
  int32_t iCostChroma;
  const uint16_t* pMvdCost;  // the difference costs of the macroblock's QP, centred
  int32_t iMbPixX;  // the macroblock's top-left sample
  int32_t iMbPixY;
  int8_t iRefIndex;  // 0, or -1 for a picture coded without reference
  bool bMdUsingSad;  // the low-complexity configuration
};

}  // namespace wels

#endif  // CODEC_ENCODER_MD_RECORD_H_
