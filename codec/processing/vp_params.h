#ifndef CODEC_PROCESSING_VP_PARAMS_H_
#define CODEC_PROCESSING_VP_PARAMS_H_

// The parameter and result records the framework's methods exchange through
// Set and Get. The caller owns every record and every array they point to;
// arrays of 8x8 values hold four per macroblock (top-left, top-right,
// bottom-left, bottom-right), macroblocks in raster order.

#include <stdint.h>

namespace WelsVP {

// Method 12 (in and out); methods 4 and 10 read its outputs.
struct ScrollReport {
  int32_t iMaskTop;
  int32_t iMaskLeft;
  int32_t iMaskWidth;
  int32_t iMaskHeight;
  bool bMaskInfoAvailable;
  int32_t iScrollMvX;  // always 0 when written
  int32_t iScrollMvY;
  bool bScrollDetectFlag;
};

constexpr int32_t kSceneChangeSimilar = 0;
constexpr int32_t kSceneChangeMedium = 1;
constexpr int32_t kSceneChangeLarge = 2;

// Static-block map bytes of the screen detector.
constexpr uint8_t kBlockChanged = 0;
constexpr uint8_t kBlockStatic = 1;
constexpr uint8_t kBlockScrolled = 2;

// Methods 3 and 4.
struct SceneChangeReport {
  int32_t eSceneChangeIdc;
  int32_t iMotionBlockNum;     // blocks whose SAD exceeds 320
  int64_t iFrameComplexity;    // screen: SAD sum of the changed blocks
  uint8_t* pStaticBlockIdc;    // screen: one byte per 8x8 block
  ScrollReport sScrollResult;  // screen: read
};

// The per-picture analysis record filled by method 6 and read (and partly
// written) by methods 7, 8 and 9.
struct VaaCalcInfo {
  uint8_t* pCurY;
  uint8_t* pRefY;
  int32_t* sad8x8;
  int32_t* pSsd16x16;
  int32_t* pSum16x16;
  int32_t* pSumOfSquare16x16;
  int32_t* pSumOfDiff8x8;
  uint8_t* pMad8x8;
  int32_t iFrameSad;
  float* pLambdaFactor;
  float* pDeltaQp;
  void* pReserved;
  int32_t* pIntraSad8x8;
  int32_t* intrasad8x8;  // per macroblock
  float* pMbtreeQp;
  float fMbtreeQpAverage;
  float fQuantStrength;
  int32_t iIntraBlockSize;  // 16: the macroblock intra cost, else the 8x8 one
  int32_t iIntraCostSwitch;
};

// Method 6.
struct VaaSetup {
  int32_t iCalcVar;
  int32_t iCalcBgd;
  int32_t iCalcSsd;
  VaaCalcInfo* pCalcResult;
};

// Method 7: one byte per macroblock, rows of (width + 15) >> 4.
struct BackgroundSetup {
  int8_t* pBackgroundMbFlag;
  VaaCalcInfo* pCalcRes;
};

struct MotionTextureUnit {
  int32_t iMotionIndex;
  int32_t iTextureIndex;
};

// Method 8.
struct AqSetup {
  int64_t iReserved;
  VaaCalcInfo* pCalcResult;
  MotionTextureUnit* pMotionTextureUnit;
  void* pMotionTextureIndexToDeltaQp;      // not read
  float fAverMotionTextureIndexToDeltaQp;  // out
};

constexpr int32_t kComplexityFrameSad = 0;
constexpr int32_t kComplexityGomSad = -1;
constexpr int32_t kComplexityGomVar = -2;

// Method 9.
struct ComplexitySetup {
  int32_t iComplexityAnalysisMode;
  int32_t iCalcBgd;
  int32_t iMbNumInGom;
  int64_t iFrameComplexity;         // out
  int32_t* pGomComplexity;          // out, per GOM
  int32_t* pGomForegroundBlockNum;  // added to, per GOM
  int8_t* pBackgroundMbFlag;
  uint32_t* uiRefMbType;
  VaaCalcInfo* pCalcResult;
};

// Method 10.
struct ScreenComplexitySetup {
  int32_t iMbRowInGom;       // at least 1
  int32_t* pGomComplexity;   // out, per GOM
  int32_t iGomNum;           // out
  int64_t iFrameComplexity;  // out
  int32_t iIdrFlag;          // intra only
  ScrollReport sScrollResult;
};

// Method 13.
struct NrsharpSetup {
  float fNrStrength;
  float fSharpStrength;
};

// Method 14.
struct CasSetup {
  float fStrength;
};

// Method 15.
struct EqSetup {
  double dGain;
  double dOffset;
};

// Method 16.
struct AnsSetup {
  float fSharpStrength;
  int32_t iNrStrength;
  int32_t iBoxSize;
};

// Method 17: 1 Y, 2 U, 4 V.
struct BideSetup {
  int32_t iPlaneMask;
};

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_VP_PARAMS_H_
