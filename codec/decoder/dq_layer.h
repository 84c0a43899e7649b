#ifndef CODEC_DECODER_DQ_LAYER_H_
#define CODEC_DECODER_DQ_LAYER_H_

// The layer being decoded: its NAL header, the current slice, and pointers to
// the context's per-macroblock arrays, all indexed by macroblock address
// (row x width in macroblocks + column).

#include <stdint.h>

#include "codec/decoder/bit_reader.h"
#include "codec/decoder/nal_unit.h"
#include "codec/decoder/parameter_sets.h"
#include "codec/decoder/picture.h"
#include "codec/decoder/slice_header.h"

namespace wels {

// Macroblock type bits of pMbType.
constexpr uint16_t MB_TYPE_INTRA4x4 = 0x0001;
constexpr uint16_t MB_TYPE_INTRA16x16 = 0x0002;
constexpr uint16_t MB_TYPE_INTRA8x8 = 0x0004;
constexpr uint16_t MB_TYPE_16x16 = 0x0008;
constexpr uint16_t MB_TYPE_16x8 = 0x0010;
constexpr uint16_t MB_TYPE_8x16 = 0x0020;
constexpr uint16_t MB_TYPE_8x8 = 0x0040;
constexpr uint16_t MB_TYPE_8x8_REF0 = 0x0080;
constexpr uint16_t MB_TYPE_SKIP = 0x0100;
constexpr uint16_t MB_TYPE_INTRA_PCM = 0x0200;
constexpr uint16_t MB_TYPE_INTRA = 0x0207;
constexpr uint16_t MB_TYPE_INTER = 0x01F8;

struct SLayerSlice {
  SSliceHeaderExt sSliceHeaderExt;
  bool bAdaptiveBaseModeFlag;
  bool bDefaultBaseModeFlag;
  bool bAdaptiveMotionPredFlag;
  bool bDefaultMotionPredFlag;
  bool bAdaptiveResidualPredFlag;
  bool bDefaultResidualPredFlag;
  uint8_t uiScanIdxStart;  // 0 for ordinary slices
  uint8_t uiScanIdxEnd;    // 15
  int32_t iLastMbQp;       // the running luma QP
  int32_t iSkipRun;
  int32_t iMbCountInSlice;
  uint8_t eSliceType;
  int32_t iLastMbQpDelta;
};

struct DqLayer {
  SNalUnitHeaderExt sLayerInfo;
  SLayerSlice sLayerSlice;
  SSps* pSps;
  SPps* pPps;
  PBitStringAux pBitStringAux;

  uint16_t* pMbType;
  int32_t* pSliceIdc;  // -1: not decoded
  int16_t (*pMv[2])[16][2];
  int16_t (*pMvd[2])[16][2];
  int8_t (*pRefIndex[2])[16];
  PPicture (*pRefPic)[16];  // the list-0 picture each block predicts from
  bool* pNoSubMbPartSizeLessThan8x8Flag;
  bool* pTransformSize8x8Flag;
  int8_t* pLumaQp;
  int8_t (*pChromaQp)[2];  // Cb, Cr
  uint8_t* pCbp;
  uint16_t* pCbfDc;
  int8_t (*pNzc)[24];
  int8_t (*pNzcRs)[24];
  bool (*pbTS)[16];
  int8_t* pResidualPredFlag;
  int8_t* pInterPredictionDoneFlag;
  bool* pMbCorrectlyDecodedFlag;
  bool* pMbRefConcealedFlag;
  int16_t (*pScaledTCoeff)[384];
  int8_t (*pIntraPredMode)[8];
  int8_t (*pIntra4x4FinalMode)[16];
  uint8_t* pIntraNxNAvailFlag;
  int8_t* pChromaPredMode;
  uint32_t (*pSubMbType)[4];

  // Prediction of the current macroblock.
  uint8_t* pPred[3];
  int32_t iLumaStride;
  int32_t iChromaStride;

  // Bit r: list-0 reference r's weights change its prediction (set for each
  // slice by NoteOwnWeights).
  uint32_t uiOwnWeightRefs;
  // The Cb and Cr QPs of each luma QP by the slice's picture parameter set
  // (set for each slice by NoteChromaQps).
  int8_t iChromaQps[52][2];

  int32_t iMbX;
  int32_t iMbY;
  int32_t iMbXyIndex;
  int32_t iMbWidth;
  int32_t iMbHeight;

  PPicture pDec;
  uint8_t uiLayerDqId;  // dependency_id x 16 + quality_id
};
typedef DqLayer* PDqLayer;

// The layer's sequence has chroma planes (chroma_format_idc not 0).
inline bool LayerHasChroma(const DqLayer* layer) { return layer->pSps->uiChromaFormatIdc != 0; }

}  // namespace wels

#endif  // CODEC_DECODER_DQ_LAYER_H_
