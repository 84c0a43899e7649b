#ifndef CODEC_ENCODER_PARAM_SVC_H_
#define CODEC_ENCODER_PARAM_SVC_H_

// The encoder's coding parameter record: the caller's extended parameter
// record, laid out as it is, followed by the per-layer temporal settings and
// sizes and the values derived from them. The interface class builds it
// from the caller's record and hands it to the encoder core. Validation corrects it in place; every part
// of the encoder reads the context's validated copy.

#include <stdint.h>

#include "codec/api/codec_app_def.h"

namespace wels {

constexpr int32_t kMaxTemporalLevels = 17;  // coding indexes 0..16 of a GOP

// The temporal settings of one spatial layer.
struct SSpatialLayerInternal {
  float fInputFrameRate;
  float fOutputFrameRate;
  int32_t iTemporalResolution;   // log2(fMaxFrameRate / fOutputFrameRate)
  int32_t iDecompositionStages;  // temporal decomposition stages left for the layer
  uint8_t uiCodingIdx2TemporalId[kMaxTemporalLevels];  // 255: index not coded
  int32_t iHighestTemporalId;
  uint16_t uiIdrPicId;  // IDR picture id counter, kept across a re-initialisation
  int32_t iActualWidth;  // the layer's own picture size; sSpatialLayers' is the coded one
  int32_t iActualHeight;
  char sRecFileName[256];  // reconstruction dump, empty for none

  // Picture counters of the layer.
  int32_t iCodingIndex;      // position in the GOP sequence since the last IDR
  int32_t iFramesSinceIdr;   // P pictures coded since the last IDR
  bool bEncCurFrmAsIdrFlag;  // the next picture must be IDR
  int32_t iFrameNum;         // frame_num of the picture coded next (the current one while it is coded)
  int32_t iPoc;              // pic_order_cnt_lsb of the next picture
};

struct SWelsSvcCodingParam : SWelsEncParamExt {
  SSpatialLayerInternal sLayerInternals[MAX_SPATIAL_LAYER_NUM];
  uint32_t uiGopSize;         // 1, 2, 4 or 8, from the temporal layer count
  bool bThreadedDeblocking;   // iMultipleThreadIdc != 1
  int32_t iGopStages;         // log2(uiGopSize)
  int32_t iMaxNumRefFrame;    // the most reference frames ever required
  int32_t iBitsVaryPercentage;  // 0..100, how far rate control lets a picture's bits vary
  const char* pCurPath;         // the application's working path, stored only
  bool bEnableMemRed;           // one source picture fewer per layer
  // The even-rounded size of the last source picture and its crop offsets
  // (always 0), written by the pre-processor's reset.
  int32_t iSourceWidth;
  int32_t iSourceHeight;
  int32_t iSourceCropX;
  int32_t iSourceCropY;
};

}  // namespace wels

#endif  // CODEC_ENCODER_PARAM_SVC_H_
