#ifndef CODEC_ENCODER_VAA_FRAME_INFO_H_
#define CODEC_ENCODER_VAA_FRAME_INFO_H_

// The per-frame analysis record: what the picture-processing methods found
// in the current source picture against an earlier one, read by rate
// control, mode decision, the reference strategies and the IDR decision.
// The memory set-up allocates it and its arrays.

#include <stdint.h>

#include "codec/processing/vp_params.h"

namespace wels {

struct SPicture;

constexpr int32_t kMaxScreenRefCandidates = 16;

// A screen reference candidate: the source picture kept for a reference,
// its index in the layer's source list and its block-static map.
struct SRefCandidate {
  SPicture* pRefPicture;
  int32_t iSrcListIdx;
  uint8_t* pBlockStaticIdc;
};

struct SVAAFrameInfo {
  WelsVP::VaaCalcInfo sVaaCalcInfo;            // method 6's result
  WelsVP::AqSetup sAdaptiveQuantParam;         // method 8's record
  WelsVP::ComplexitySetup sComplexityAnalysisParam;  // method 9's record
  WelsVP::ScreenComplexitySetup sComplexityScreenParam;  // method 10's record

  // Background detection's planes, pairs in the order reference, current.
  int32_t iPicWidth;
  int32_t iPicHeight;
  int32_t iPicStride;
  int32_t iPicStrideUV;
  uint8_t* pRefY;
  uint8_t* pCurY;
  uint8_t* pRefU;
  uint8_t* pCurU;
  uint8_t* pRefV;
  uint8_t* pCurV;
  int8_t* pVaaBackgroundMbFlag;  // one byte per macroblock

  uint8_t uiValidLongTermPicIdx;  // the confirmed long-term index
  uint8_t uiMarkLongTermPicIdx;   // the current long-term index

  int32_t eSceneChangeIdc;  // WelsVP::kSceneChangeSimilar, Medium or Large
  bool bSceneChangeFlag;
  bool bIdrPeriodFlag;

  // Screen content: the screen scene change's choice of references.
  WelsVP::ScrollReport sScrollDetectInfo;
  SRefCandidate sBestRefCandidates[kMaxScreenRefCandidates];
  SRefCandidate sBestSceneLtrCandidates[kMaxScreenRefCandidates];
  int32_t iNumRefCandidates;
  int32_t iBestRefFrameNum;
  uint8_t* pBestBlockStaticIdc;
  uint8_t* pVaaBlockStaticIdc[kMaxScreenRefCandidates];  // one byte per 8x8 block, per candidate rank
};

}  // namespace wels

#endif  // CODEC_ENCODER_VAA_FRAME_INFO_H_
