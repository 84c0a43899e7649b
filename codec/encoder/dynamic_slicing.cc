#include "codec/encoder/dynamic_slicing.h"

#include <string.h>

#include "codec/common/trace.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/slice_segment.h"
#include "codec/encoder/slice_threading.h"

namespace wels {
namespace {

int32_t PartitionCount(const sWelsEncCtx* context) {
  const int32_t t = context->iSliceThreadCount;
  return t < 1 ? 1 : t > kMaxSliceThreads ? kMaxSliceThreads : t;
}

// The bytes an I picture is expected to take, for the budget warning.
int64_t ExpectedPictureBytes(const sWelsEncCtx* context, int32_t mbs) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  const SSpatialLayerConfig& layer = param.sSpatialLayers[context->uiDependencyId];
  if (param.iRCMode != RC_OFF_MODE) {
    const float rate = layer.fFrameRate > 0 ? layer.fFrameRate : 1.0f;
    return static_cast<int64_t>(layer.iSpatialBitrate / rate / 8);
  }
  int64_t bytes = 60 * static_cast<int64_t>(mbs);
  const int32_t qp = layer.iDLayerQp;
  if (qp < 26) {
    bytes = bytes * (26 - qp) / 4;
  } else {
    for (int32_t q = 26 + 4; q <= qp; q += 4) bytes /= 2;
  }
  return bytes;
}

}  // namespace

void InitSizeLimitedPartitions(sWelsEncCtx* context, SDqLayer* layer) {
  SSliceCtx& segment = layer->sSliceEncCtx;
  const int32_t total = segment.iMbTotal;
  int32_t n = PartitionCount(context);
  if (total < 2 * n) n = 1;
  const int32_t share = total / n;
  for (int32_t p = 0; p < kMaxSliceThreads; ++p) {
    const bool used = p < n;
    layer->FirstMbIdxOfPartition[p] = used ? p * share : 0;
    layer->EndMbIdxOfPartition[p] = used ? (p == n - 1 ? total - 1 : (p + 1) * share - 1) : 0;
    layer->LastCodedMbIdxOfPartition[p] = 0;
    layer->NumSliceCodedOfPartition[p] = 0;
    if (!used) continue;
    for (int32_t k = layer->FirstMbIdxOfPartition[p]; k <= layer->EndMbIdxOfPartition[p]; ++k)
      segment.pOverallMbMap[k] = static_cast<uint16_t>(p);
  }
  segment.iSliceTotal = n;
  for (int32_t k = 0; k < total; ++k) {
    SMB* mb = &layer->sMbDataP[k];
    SetMbNeighbourFlags(layer, mb, segment.iMbCols, segment.pOverallMbMap[k]);
  }
  if (context->eSliceType == kSliceTypeI &&
      static_cast<int64_t>(segment.uiSliceSizeConstraint) < ExpectedPictureBytes(context, total) / n) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING,
                 "Set-SliceConstraint(%d) too small for current resolution (MB# %d) under QP/BR!",
                 segment.uiSliceSizeConstraint, total);
  }
}

void StartPartitionSlice(sWelsEncCtx* context, const SSlice& from, SSlice* slice, int32_t partition) {
  SDqLayer* layer = context->pCurDqLayer;
  if (slice != &from) {
    slice->bSliceHeaderExtFlag = from.bSliceHeaderExtFlag;
    slice->sSliceHeaderExt = from.sSliceHeaderExt;
    slice->sSlicingOverRc = from.sSlicingOverRc;
  }
  slice->sSliceHeaderExt.sSliceHeader.iFirstMbInSlice = layer->FirstMbIdxOfPartition[partition];
  slice->iSliceMbNum = layer->EndMbIdxOfPartition[partition] - layer->FirstMbIdxOfPartition[partition] + 1;
  SRcSlicing& rc = slice->sSlicingOverRc;
  rc.iGomIndex = 0;
  rc.iGomQp = context->iGlobalQp;
  rc.iFrameBitsSlice = rc.iGomBitsSlice = rc.iTotalQpSlice = rc.iTotalMbSlice = 0;
  rc.iZeroMvMbSlice = rc.iAxialMvMbSlice = rc.iDiagonalMvMbSlice = rc.iNonInterMbSlice = 0;
}

// The boundary lock is taken only with several threads, which the analysis
// cannot follow through the two tests of the same condition.
bool DynSlcJudgeSliceBoundaryStepBack(sWelsEncCtx* context, SSlice* slice, SSliceCtx* segment, const SMB* mb,
                                      int32_t start_bits, int32_t end_bits) RTC_NO_THREAD_SAFETY_ANALYSIS {
  const SDqLayer* layer = context->pCurDqLayer;
  const int32_t partition = slice->iSliceIdx % PartitionCount(context);
  const int32_t end = layer->EndMbIdxOfPartition[partition];
  const int32_t k = mb->iMbIdx;
  // A slice's first macroblock stays in it, however large. Slices are runs
  // of the map, so the slice's own start tells it: the map entry before a
  // partition's first macroblock belongs to a partition another thread is
  // cutting.
  if (k <= slice->sSliceHeaderExt.sSliceHeader.iFirstMbInSlice) return false;
  const int64_t bytes = (static_cast<int64_t>(end_bits) - start_bits + 7) / 8;
  const int64_t budget = static_cast<int64_t>(segment->uiSliceSizeConstraint) - kSliceSizeReserve;
  if (bytes <= budget || k >= end) return false;
  WelsLogPrint(&context->sLogCtx, WELS_LOG_DETAIL,
               "DynSlcJudgeSliceBoundaryStepBack: AddSliceBoundary: iCurMbIdx=%d, uiLen=%d, iSliceIdx=%d", k,
               static_cast<int32_t>(bytes), slice->iSliceIdx);
  // Partitions coded on other threads change the same map and count.
  SSliceThreading* smt = context->pSvcParam->iMultipleThreadIdc > 1 ? context->pSliceThreadRes : nullptr;
  if (smt != nullptr) WelsLockAcquire(&smt->mtxSliceBoundary);
  AddSliceBoundary(context, slice, segment, k, end);
  ++segment->iSliceTotal;
  if (smt != nullptr) WelsLockRelease(&smt->mtxSliceBoundary);
  return true;
}

void AddSliceBoundary(sWelsEncCtx* context, SSlice* current, SSliceCtx* segment, int32_t first, int32_t last) {
  SDqLayer* layer = context->pCurDqLayer;
  const int32_t next_number = segment->pOverallMbMap[first] + PartitionCount(context);
  SSlice* next;
  if (layer->bPerThreadSliceBuffers) {
    SThreadSliceBuffer& buffer = layer->sThreadSliceBuffer[current->uiThreadIdx];
    next = &buffer.pSliceBuffer[buffer.iUsedSliceNum + 1];
  } else {
    next = &layer->sThreadSliceBuffer[0].pSliceBuffer[next_number];
  }
  next->bSliceHeaderExtFlag = layer->iLayerNalType == 20;
  next->sSliceHeaderExt = current->sSliceHeaderExt;
  next->sSliceHeaderExt.sSliceHeader.iFirstMbInSlice = first;
  // The rest of the partition, until the new slice is cut in its turn: the
  // rate control sets its target from it and goes on at the QP and group
  // reached, counting the new slice's own bits and macroblocks.
  next->iSliceMbNum = last - first + 1;
  next->sSlicingOverRc = current->sSlicingOverRc;
  SRcSlicing& rc = next->sSlicingOverRc;
  rc.iFrameBitsSlice = rc.iTotalQpSlice = rc.iTotalMbSlice = 0;
  rc.iZeroMvMbSlice = rc.iAxialMvMbSlice = rc.iDiagonalMvMbSlice = rc.iNonInterMbSlice = 0;
  for (int32_t k = first; k <= last; ++k) segment->pOverallMbMap[k] = static_cast<uint16_t>(next_number);
  RefreshNeighbourFlagsAfterBoundary(layer, layer->sMbDataP, first, last);
}

}  // namespace wels
