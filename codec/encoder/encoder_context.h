#ifndef CODEC_ENCODER_ENCODER_CONTEXT_H_
#define CODEC_ENCODER_ENCODER_CONTEXT_H_

// The block of one encoder instance: every buffer and every state of the
// encoder hangs off it. Its first member is the trace context, so the
// context is the log context of every encoder message.

#include <stdint.h>

#include "codec/api/codec_app_def.h"
#include "codec/common/thread_lib.h"
#include "codec/common/trace.h"
#include "codec/encoder/cabac_engine.h"
#include "codec/encoder/encoder_core.h"

namespace wels {

class CMemoryAlign;
class IWelsEncoderServices;
class IWelsLtrMarking;
class IWelsTaskManage;
class IWelsReferenceStrategy;
class IWelsScreenRefSource;
struct PicParamSet;
struct SDqLayer;
struct SLTRState;
struct SMB;
struct SMVUnitXY;
struct SPicture;
struct SRefList;
struct SStrideTables;
struct SEncoderFuncList;
struct SSliceThreading;
struct SWelsEncoderOutput;
struct SWelsSvcRc;
struct SWelsSvcCodingParam;
struct SeqParamSet;
struct SubsetSeqParamSet;
struct SVAAFrameInfo;
class CWelsPreProcess;

// Per spatial layer: its PPS and SPS record indexes and its spatial id.
struct SDqIdc {
  uint8_t iPpsId;
  uint8_t iSpsId;
  uint8_t uiSpatialId;
  uint8_t uiReserved;
};

// A spatial layer coding the current frame and its source picture.
struct SSpatialPicIndex {
  SPicture* pSrc;
  int32_t iDid;
};

struct sWelsEncCtx {
  SLogContext sLogCtx;
  SWelsSvcCodingParam* pSvcParam;  // the validated copy of the caller's record
  CMemoryAlign* pMemAlign;         // every buffer of the instance comes from it
  SEncoderFuncList* pFuncList;
  IWelsEncoderServices* pServices;  // the other stages' set-up, not owned
  SDqLayer* ppDqLayerList[MAX_SPATIAL_LAYER_NUM];
  SDqLayer* pCurDqLayer;  // the layer being coded
  uint8_t uiDependencyId;  // its spatial index

  // Parameter-set records, as many as the id strategy needs; the counts
  // are the records in use.
  SeqParamSet* pSpsArray;
  SubsetSeqParamSet* pSubsetArray;  // null when no layer needs a subset SPS
  PicParamSet* pPPSArray;
  int32_t iSpsCount;
  int32_t iSubsetSpsCount;
  int32_t iPpsCount;
  SeqParamSet* pActiveSps;  // the first records once set up
  PicParamSet* pActivePps;
  int32_t iParasetState;  // 0 every parameter set; 1 a PPS insertion; 2 the same with the PPS ids kept
  int32_t iRccPpsId;      // id of the last PPS written with the picture size, else 0

  SWelsEncoderOutput* pOut;  // the raw access unit and its NAL entries
  uint8_t* pFrameBs;         // the frame's Annex B output
  int32_t iFrameBsSize;
  int32_t iFrameBsPos;  // bytes of pFrameBs used in the current frame
  uint8_t* pDynamicSliceBs[MAX_SPATIAL_LAYER_NUM];  // size-limited slicing with CABAC
  const SCabacInitTable* pCabacInitTable;  // the initial context states, with CABAC
  SDqIdc* pDqIdcMap;  // one per spatial layer
  SStrideTables* pStrideTables;

  int32_t iSliceBsBudget[MAX_SPATIAL_LAYER_NUM];  // bitstream bytes of one slice per layer
  int32_t iLargestSliceNum;                       // of any layer
  uint16_t iSliceThreadCount;
  SSliceThreading* pSliceThreadRes;  // present with more than one thread
  IWelsTaskManage* pTaskManage;      // the slice tasks, with the slice threads
  WELS_MUTEX mtxSliceResult;         // the slice tasks merge their results under it
  int32_t iGlobalQp;
  SWelsSvcRc* pWelsSvcRc;  // one per spatial layer

  IWelsReferenceStrategy* pRefStrategy;
  SRefList* ppRefPicListExt[MAX_SPATIAL_LAYER_NUM];
  SPicture* pRefList0[17];  // as many as a reference list holds  // references of the current picture
  uint8_t iNumRef0;
  SPicture* pEncPic;  // the layer's source picture of the current frame
  SPicture* pDecPic;  // the reconstruction being coded
  SLTRState* pLtr;    // one per spatial layer
  IWelsLtrMarking* pLtrMarking;
  IWelsScreenRefSource* pScreenRefSource;  // the screen pre-processing's kept sources
  uint8_t* pScratchBuf;  // with sub-sample refinement above 1
  SVAAFrameInfo* pVaa;   // the per-frame analysis
  CWelsPreProcess* pVPP;
  int32_t iMvSearchRange;  // full samples
  int32_t iMvdCostSpan;
  int32_t iMvdCostEntries;
  uint16_t* pMvdCostTable;  // 52 QPs of costs per difference
  bool bLtrMarkSent[MAX_SPATIAL_LAYER_NUM][MAX_TEMPORAL_LAYER_NUM];
  bool bCurFrameSceneLtr;

  // Macroblock records of every layer in one block, and the per-macroblock
  // arrays the layers share (vectors and reference indexes in two halves, by
  // layer parity, so that a layer still sees the one below it).
  SMB** ppMbListD;
  SMVUnitXY* pMvUnitBlock4x4;
  int8_t* pRefIndexBlock4x4;
  int32_t* pSadCostMb;
  int8_t* pIntra4x4PredModeBlocks;
  int8_t* pNonZeroCountBlocks;

  // What the interface class reads and writes: its statistics (kept across
  // a re-initialisation), their interval, the last time stamp, the delivery
  // status.
  SEncoderCoreState sCoreState;

  // Per-frame state of the frame driver.
  uint8_t uiTemporalId;
  int32_t eNalType;    // of the current picture
  int32_t eNalRefIdc;  // nal_ref_idc of the current picture
  int32_t eSliceType;  // 0 P, 2 I
  // Per layer: the last coded picture counts as a reference for frame_num.
  bool bLastFrameWasRef[MAX_SPATIAL_LAYER_NUM];
  // Per layer: the reconstruction dump has written its file once.
  bool bRecFileStarted[MAX_SPATIAL_LAYER_NUM];
  int32_t iFrameNum;
  int32_t iPOC;
  int32_t iMaxFrameNum;  // of the active sequence parameter set
  SSpatialPicIndex sSpatialPicList[MAX_SPATIAL_LAYER_NUM];  // lowest layer first
  bool bNeedPrefixNal;  // a prefix unit goes before each slice of the layer
  int32_t iEncodeResult;  // the slice tasks' results ORed, under mtxSliceResult
  bool bInsertParaSetRequest;
  int32_t iPrevT0Bytes;
  int32_t iPrevT0TargetBits;
  uint8_t uiLastNalRefIdc[MAX_SPATIAL_LAYER_NUM];
  int32_t iFrameType;  // of the last frame
  int32_t iFrameSize;  // bytes of the last frame
  // The peak-rate windows of every layer: window 0 from iMaxBrWindowStart,
  // window 1 2500 ms apart; positions in ms.
  bool bMaxBrWindowInit;
  bool bMaxBrWindow1Started;
  int64_t iMaxBrWindowStart;
  int64_t iLastWindowTimeStamp;
  int32_t iMaxBrWindowPos[2];
};

}  // namespace wels

#endif  // CODEC_ENCODER_ENCODER_CONTEXT_H_
