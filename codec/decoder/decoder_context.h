#ifndef CODEC_DECODER_DECODER_CONTEXT_H_
#define CODEC_DECODER_DECODER_CONTEXT_H_

// All state of one decoder instance, in groups; each stage of the decoder owns
// its group and reads the others.

#include <stdint.h>

#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/common/block_copy.h"
#include "codec/common/deblock.h"
#include "codec/common/expand_picture.h"
#include "codec/common/mc.h"
#include "codec/common/memory_align.h"
#include "codec/common/reconstruction.h"
#include "codec/common/trace.h"
#include "codec/decoder/bit_reader.h"
#include "codec/decoder/cabac_engine.h"
#include "codec/decoder/deblocking.h"
#include "codec/decoder/dq_layer.h"
#include "codec/decoder/mb_neighbours.h"
#include "codec/decoder/nal_unit.h"
#include "codec/decoder/nal_unit_list.h"
#include "codec/decoder/parameter_set_store.h"
#include "codec/decoder/parameter_sets.h"
#include "codec/decoder/picture.h"
#include "codec/decoder/slice_header.h"
#include "codec/decoder/slice_stage.h"

namespace wels {

constexpr int32_t kMaxRefListEntries = kMaxRefPicCount + 1;

// One stream buffer: [pHead, pLimit), the next NAL unit written at pCur.
struct SBitstreamBuffer {
  uint8_t* pHead;
  uint8_t* pLimit;
  uint8_t* pStart;
  uint8_t* pCur;
};

// The slice-group map of one PPS id.
struct SFmo {
  uint8_t* pMbAllocMap;  // slice group of each macroblock
  int32_t iMbCount;
  int32_t iGroupCount;
  int32_t iMapType;
  bool bActive;
};

// A parameter set as the parse-only output repeats it: start code included.
constexpr int32_t kMaxSavedNalBytes = 128;
struct SSavedNal {
  uint8_t pNalBs[kMaxSavedNalBytes];
  int32_t iId;
  int32_t iNalLen;
};

struct SCropWindow {
  int32_t iLeft;
  int32_t iTop;
  int32_t iRight;
  int32_t iBottom;
  int32_t iUnit;  // luma samples per offset step (CropUnit)
};

// Per-macroblock arrays of the picture size they were made for.
struct SMbArrays {
  uint16_t* pMbType;
  int16_t (*pMv[2])[16][2];
  int8_t (*pRefIndex[2])[16];
  PPicture (*pRefPic)[16];  // the list-0 picture each block predicts from
  int8_t* pLumaQp;
  bool* pNoSubMbPartSizeLessThan8x8Flag;
  bool* pTransformSize8x8Flag;
  int8_t (*pChromaQp)[2];
  int16_t (*pMvd[2])[16][2];
  uint16_t* pCbfDc;
  bool (*pbTS)[16];
  int8_t (*pNzc)[24];
  int8_t (*pNzcRs)[24];
  int16_t (*pScaledTCoeff)[384];
  int8_t (*pIntraPredMode)[8];
  int8_t (*pIntra4x4FinalMode)[16];
  uint8_t* pIntraNxNAvailFlag;
  int8_t* pChromaPredMode;
  uint8_t* pCbp;
  uint32_t (*pSubMbType)[4];
  int32_t* pSliceIdc;  // -1: not decoded
  int8_t* pResidualPredFlag;
  int8_t* pInterPredictionDoneFlag;
  bool* pMbCorrectlyDecodedFlag;
  bool* pMbRefConcealedFlag;
  int32_t iMbWidth;
  int32_t iMbHeight;
};

// Intra prediction of one block: (prediction, stride), 8x8 with its
// neighbour availability.
typedef void (*PGetIntraPredFunc)(uint8_t* pred, int32_t stride);
typedef void (*PGetIntraPred8x8Func)(uint8_t* pred, int32_t stride, bool top_left_available, bool top_right_available);
typedef void (*PBlockZeroFunc)(int16_t* block, int32_t stride);

struct SDecoderContext {
  // Log context, copied from the interface class's trace.
  SLogContext sLogCtx;
  void* pReserved;

  // Bitstream buffers.
  SBitstreamBuffer sRawData;
  SBitstreamBuffer sSavedData;  // parse-only mode

  // The context's own copy of the decoding parameters.
  SDecodingParam* pParam;

  uint32_t uiCpuFeatures;
  int32_t eVideoType;  // 1 for a scalable bitstream type

  // Picture-buffer size.
  bool bBuffersMade;
  int32_t iBufWidth;  // multiples of 16
  int32_t iBufHeight;

  // Output.
  int32_t iLastOutputWidth;
  int32_t iLastOutputHeight;
  bool bOutputFrozen;

  // Current NAL header.
  SNalUnitHeader sCurNalHead;

  // Slice state.
  int32_t eSliceType;
  int32_t iFrameNum;         // -1 at open
  int32_t iLastRefFrameNum;  // -1 at open
  bool bLastHasMmco5;
  int32_t iErrorCode;  // DECODING_STATE bits

  // Slice-group maps.
  SFmo sFmoList[kMaxPpsCount];
  SFmo* pFmo;
  int32_t iActiveFmoNum;

  // Offsets of the 4x4 luma and chroma blocks in the current picture.
  int32_t iDecBlockOffsetArray[24];

  SMbArrays sMb;

  // Current picture and references.
  PPicture pDec;
  PPicture pRefList[2][kMaxRefListEntries];
  PPicture pShortRefList[2][kMaxRefListEntries];
  PPicture pLongRefList[2][kMaxRefListEntries];
  uint8_t uiRefCount[2];
  uint8_t uiShortRefCount[2];
  uint8_t uiLongRefCount[2];
  int32_t iMaxLongTermIdx;  // -1: no long-term index allowed

  // CAVLC code tables.
  const void* pCavlcTables;

  // Parameter sets and prefix NAL units are read with this reader.
  SBitStringAux sBs;

  int32_t iRawBufferSize;
  SCropWindow sOutputCrop;

  // Parameter sets and picture buffers.
  SParameterSetStore sParamSets;
  SSliceHeader* pSliceHeader;
  PPicBuff pPicBuf[2];  // only the first is used
  int32_t iPictureCount;

  SPrefixNalUnit sPrefixNal;

  // Access unit.
  NalUnitList* pAccessUnitList;
  SSps* pSps;
  SPps* pPps;
  PDqLayer pCurDqLayer;
  PDqLayer pDqLayer;
  int32_t iLayerMemWidth;
  int32_t iLayerMemHeight;
  uint8_t uiTargetLayerId;
  bool bAvcBased;
  bool bEndOfStream;
  bool bDecodeWithoutDelay;
  bool bLayerMemReady;
  bool bOnlyOneLayerInCurAu;
  int32_t iSeqMaxWidth;
  uint8_t uiTargetDependencyId;  // layered streams: the layer decoded

  // Log suppression of the parameter-set admission tests.
  int32_t iSpsMissingLogSkips;
  int32_t iPpsMissingLogSkips;

  // Loss and progress.
  bool bBaseLayerRefLost;
  int32_t iTotalNumMbRec;
  bool bParamSetsLost;
  bool bLtrMarkedInAu;
  int32_t iLtrMarkedFrameNum;
  uint16_t uiCurIdrPicId;
  bool bNewSequence;
  bool bNextAuNewSeq;

  // Parse-only state.
  bool bFramePending;
  bool bFrameFinished;
  int32_t iMaxNalNum;
  SSavedNal sSpsBsInfo[kMaxSpsCount];
  SSavedNal sSubsetSpsBsInfo[kMaxSpsCount];
  SSavedNal sPpsBsInfo[kMaxPpsCount];
  SParserBsInfo* pParserBsInfo;

  PPicture pLastDecodedPicture;

  // Kernel tables.
  PGetIntraPredFunc pGetI16x16LumaPredFunc[7];
  PGetIntraPredFunc pGetI4x4LumaPredFunc[14];
  PGetIntraPred8x8Func pGetI8x8LumaPredFunc[14];
  PGetIntraPredFunc pGetIChromaPredFunc[7];
  SIdctAddKernels sIdctAdd;
  PIdctAddFunc pIdctResAddPredFunc8x8;
  PIdctAddFunc pBypassAddFunc4x4;
  SWelsMcFuncTable sMcFunc;
  SConcealmentCopyKernels sCopyFunc;
  SDeblockKernelTable sDeblockingFunc;
  PBlockMotionDiffersFunc pBlockMotionDiffers;  // the deblocking strengths' motion comparison
  SBorderExpandKernels sExpandPicFunc;
  // The block function table: the non-zero-count normaliser and the two
  // block-zeroing kernels.
  PNonZeroCountToFlagsFunc pNonZeroCountToFlags;
  PBlockZeroFunc pBlockZero16x16;
  PBlockZeroFunc pBlockZero8x8;

  // Feedback and tracing.
  int32_t iVclSeen;  // 2: unknown
  int32_t iVclTemporalId;
  int32_t iVclNalRefIdc;
  bool bAccessUnitReady;
  bool bTraceFrameErrors;
  int32_t iIgnoredErrorPackets;

  // The last access unit's NAL header extension and slice header.
  SNalUnitHeaderExt sLastNalHdrExt;
  SSliceHeader sLastSliceHeader;

  // CABAC: the current slice's contexts, the initialised ones of every set
  // and slice QP (built at the first CABAC slice), the engine.
  SCabacCtx sCabacCtx[kCabacCtxCount];
  SCabacCtx sCabacCtxCache[kCabacInitSets][kCabacQpCount][kCabacCtxCount];
  bool bCabacCtxCacheBuilt;
  SCabacDecEngine* pCabacDecEngine;

  // Statistics.
  double dDecTime;
  SDecoderStatistics sDecoderStatistics;
  int32_t iMbEcedNum;
  int32_t iMbEcedPropNum;
  int32_t iMbNum;

  bool bCurMbRefConcealed;
  bool bRefListError;

  // Motion-copy concealment: the mean list-0 vector of each reference index
  // over the correctly decoded inter macroblocks, and that reference.
  int32_t iConcealMv[kMaxRefPicCount][2];
  PPicture pConcealRef[kMaxRefPicCount];

  uint64_t uiTimeStamp;  // of the current decode call

  // Scaling-matrix dequantisation.
  uint32_t sScaledDequant4x4[6][52][16];
  uint16_t sScaledDequant8x8[6][52][64];
  bool bScalingMatrixInUse;
  bool bScaledDequantBuilt;
  int32_t iScaledDequantPpsId;

  // Neighbour mapping of the current slice: the constrained forms under
  // constrained intra prediction.
  void (*pFillIntraModeCacheFunc)(const SMbNeighbours* neighbours, int8_t* nzc_cache, int8_t* intra_cache,
                                  PDqLayer layer);
  void (*pMapNxNNeighToSampleFunc)(const SMbNeighbours* neighbours, int8_t* avail);
  void (*pMap16x16NeighToSampleFunc)(const SMbNeighbours* neighbours, int32_t* avail);

  // Macroblock decoding and concealment of slices and pictures.
  const SSliceStage* pSliceStage;

  CMemoryAlign* pAllocator;
  void* pVpRescaler;  // the video-processing interface during a rescale
};
typedef SDecoderContext* PWelsDecoderContext;

// A CABAC decision on the context's engine with its context ctx_idx.
inline int32_t CabacDecodeDecisionAt(SDecoderContext* ctx, int32_t ctx_idx, uint32_t* bin) {
  return CabacDecodeDecision(ctx->pCabacDecEngine, &ctx->sCabacCtx[ctx_idx], bin);
}

}  // namespace wels

#endif  // CODEC_DECODER_DECODER_CONTEXT_H_
