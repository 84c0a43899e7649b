/*
 * Runs the coding of slices as tasks of a threaded encoder. Execute takes a task through InitTask,
 * ExecuteTask and FinishTask: claim a thread slot and a slice, code the slice's NAL units and
 * write them out, then give the slot back. The load-balancing task adds a time measurement around
 * this, and the size-limited task codes a whole partition as a run of slices. Tasks share the slot
 * table under mtxThreadSlot and merge their failures into the context's iEncodeResult under
 * mtxSliceResult. A slot may be used only between its claim and its release.
 */
#include "codec/encoder/slice_encoding_task.h"

#include <time.h>

#include "codec/common/trace.h"
#include "codec/encoder/bs_writer.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/dynamic_slicing.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/encoder_services.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/nal_encap.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/slice_coding.h"
#include "codec/encoder/slice_list.h"
#include "codec/encoder/slice_segment.h"
#include "codec/encoder/slice_threading.h"

namespace wels {
namespace {

constexpr int32_t kPrefixNalType = 14;

// Consume times come from the monotonic clock: a wall-clock step would skew
// the next picture's re-balancing.
int64_t NowUs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The seconds are widened before the multiplication so that it runs in 64 bits. Nanoseconds are
  // cut, not rounded: 2 s and 1,500,999 ns give 2,001,500.
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void ResetSliceWriter(SWelsSliceBs* slice_bs) {
  InitBits(&slice_bs->sBsWrite, slice_bs->pBsBuffer, slice_bs->uiSize);
}

int32_t CodingIndex(const sWelsEncCtx* context) {
  return context->pSvcParam->sLayerInternals[context->uiDependencyId].iCodingIndex;
}

}  // namespace

CWelsSliceEncodingTask::CWelsSliceEncodingTask(IWelsTaskSink* sink, sWelsEncCtx* context, int32_t slice_index)
    : CWelsBaseTask(sink), m_pEncCtx(context), m_iSliceIdx(slice_index) {}

// FinishTask runs even when ExecuteTask fails, because it releases the slot. It must not run after
// a failed InitTask, which holds no slot by then: m_iThreadIdx is either -1 or an index that
// another task may have claimed since.
int32_t CWelsSliceEncodingTask::Execute() {
  m_iResult = InitTask();
  if (m_iResult == ENC_RETURN_SUCCESS) {
    m_iResult = ExecuteTask();
    FinishTask();
  } else {
    // A slice that was never coded must not leave the picture reported as
    // a success.
    WelsLockAcquire(&m_pEncCtx->mtxSliceResult);
    // Codes are merged with OR, so a later success cannot wipe out an earlier failure. The lock
    // keeps two tasks' read-modify-write steps from losing one of the codes.
    m_pEncCtx->iEncodeResult |= m_iResult;
    WelsLockRelease(&m_pEncCtx->mtxSliceResult);
  }
  return m_iResult;
}

int32_t CWelsSliceEncodingTask::InitTask() {
  // CodeSliceUnits works from these copies and does not read the three values from the context
  // again.
  m_iNalType = m_pEncCtx->eNalType;
  m_iNalRefIdc = m_pEncCtx->eNalRefIdc;
  m_bPrefixNal = m_pEncCtx->bNeedPrefixNal;
  SSliceThreading* threading = m_pEncCtx->pSliceThreadRes;
  m_iThreadIdx = -1;
  // Finding a free slot and marking it happen under one lock; otherwise two tasks could pick the
  // same index. The lowest free one wins: with 0 and 1 busy, the task gets 2.
  WelsLockAcquire(&threading->mtxThreadSlot);
  for (int32_t i = 0; i < kMaxSliceThreads; ++i) {
    if (!threading->bThreadSlotBusy[i]) {
      threading->bThreadSlotBusy[i] = true;
      m_iThreadIdx = i;
      break;
    }
  }
  WelsLockRelease(&threading->mtxThreadSlot);
  WelsLogPrint(&m_pEncCtx->sLogCtx, WELS_LOG_DEBUG,
               "[MT] CWelsSliceEncodingTask()InitTask for m_iSliceIdx %d, lock thread %d", m_iSliceIdx, m_iThreadIdx);
  if (m_iThreadIdx < 0) {
    WelsLogPrint(&m_pEncCtx->sLogCtx, WELS_LOG_WARNING,
                 "[MT] CWelsSliceEncodingTask InitTask(), Cannot find available thread for m_iSliceIdx = %d",
                 m_iSliceIdx);
    return ENC_RETURN_UNEXPECTED;
  }
  // The order matters: the range and the bitstream buffer are set on the slice that the first call
  // finds. Each step runs only if the one before it succeeded, so `ret` keeps the first failure.
  int32_t ret = GetSliceForThread(m_pEncCtx, &m_pSlice, m_iThreadIdx, m_iSliceIdx);
  if (ret == ENC_RETURN_SUCCESS) ret = LoadSliceRange(m_pEncCtx->pCurDqLayer, m_pSlice, m_iSliceIdx);
  if (ret == ENC_RETURN_SUCCESS) ret = m_pEncCtx->pServices->AttachThreadBsBuffer(m_pEncCtx, m_iThreadIdx, m_pSlice);
  if (ret != ENC_RETURN_SUCCESS) {
    ReleaseSlot();  // a task that codes nothing keeps no slot
    return ret;
  }
  m_pSliceBs = &m_pSlice->sSliceBs;
  // Done after the buffer is attached, so the writer starts from pBsBuffer and uiSize as they
  // stand after that call.
  ResetSliceWriter(m_pSliceBs);
  return ENC_RETURN_SUCCESS;
}

// Puts an optional prefix unit and then the slice unit into the slice's own buffer, and hands both
// to WriteSliceBs in one call, which reports the size. The caller must have set m_pSliceBs to the
// buffer of `slice` and reset its writer, since units are added behind what is already there.
int32_t CWelsSliceEncodingTask::CodeSliceUnits(int32_t slice_index, SSlice* slice) {
  const uint8_t ref_idc = static_cast<uint8_t>(m_iNalRefIdc);
  int32_t ret = ENC_RETURN_SUCCESS;
  if (m_bPrefixNal) {
    // With nal_ref_idc 0 the prefix unit carries no body.
    ret = WelsLoadNalForSliceBs(m_pSliceBs, kPrefixNalType, ref_idc);
    if (ret == ENC_RETURN_SUCCESS && ref_idc != 0) WelsWritePrefixNalPayload(&m_pSliceBs->sBsWrite, ref_idc);
    if (ret == ENC_RETURN_SUCCESS) ret = WelsUnloadNalForSliceBs(m_pSliceBs);
    if (ret != ENC_RETURN_SUCCESS) return ret;
  }
  ret = WelsLoadNalForSliceBs(m_pSliceBs, m_iNalType, ref_idc);
  if (ret == ENC_RETURN_SUCCESS) ret = CodeOneSlice(m_pEncCtx, slice);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  ret = WelsUnloadNalForSliceBs(m_pSliceBs);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  // One task can write several slices, so the size of the previous one may still be here.
  m_iSliceSize = 0;
  return m_pEncCtx->pServices->WriteSliceBs(m_pEncCtx, m_pSliceBs, slice_index, &m_iSliceSize);
}

void CWelsSliceEncodingTask::LogSlice(int32_t slice_index) const {
  WelsLogPrint(&m_pEncCtx->sLogCtx, WELS_LOG_DETAIL, "@pSlice=%-6d sliceType:%c idc:%d size:%-6d", slice_index,
               m_pEncCtx->eSliceType == 0 ? 'P' : 'I', m_iNalRefIdc, m_iSliceSize);
}

// Codes the single slice that InitTask prepared. The warning covers a failure in any step of
// CodeSliceUnits, not just in WriteSliceBs. The after-slice hook runs only for a slice whose bits
// were written.
int32_t CWelsSliceEncodingTask::ExecuteTask() {
  const int32_t ret = CodeSliceUnits(m_iSliceIdx, m_pSlice);
  if (ret != ENC_RETURN_SUCCESS) {
    WelsLogPrint(&m_pEncCtx->sLogCtx, WELS_LOG_WARNING,
                 "[MT] CWelsSliceEncodingTask ExecuteTask(), WriteSliceBs not successful: coding_idx %d, "
                 "um_iSliceIdx %d",
                 CodingIndex(m_pEncCtx), m_iSliceIdx);
    return ret;
  }
  m_pEncCtx->pFuncList->pfAfterSliceHook(m_pEncCtx->pCurDqLayer, m_pEncCtx->pFuncList, m_pSlice);
  LogSlice(m_iSliceIdx);
  return ENC_RETURN_SUCCESS;
}

// Needs an index this task has claimed, and may run once per claim: from then on another task can
// take the slot. m_iThreadIdx keeps its value, which FinishTask still logs.
void CWelsSliceEncodingTask::ReleaseSlot() {
  SSliceThreading* threading = m_pEncCtx->pSliceThreadRes;
  WelsLockAcquire(&threading->mtxThreadSlot);
  threading->bThreadSlotBusy[m_iThreadIdx] = false;
  WelsLockRelease(&threading->mtxThreadSlot);
}

void CWelsSliceEncodingTask::FinishTask() {
  ReleaseSlot();
  WelsLogPrint(&m_pEncCtx->sLogCtx, WELS_LOG_DEBUG,
               "[MT] CWelsSliceEncodingTask()FinishTask for m_iSliceIdx %d, unlock thread %d", m_iSliceIdx,
               m_iThreadIdx);
  if (m_iResult != ENC_RETURN_SUCCESS) {
    WelsLockAcquire(&m_pEncCtx->mtxSliceResult);
    m_pEncCtx->iEncodeResult |= m_iResult;
    WelsLockRelease(&m_pEncCtx->mtxSliceResult);
  }
}

// The clock starts after the base set-up, so waiting for the slot lock and searching for a slot do
// not count as coding time.
int32_t CWelsLoadBalancingSlicingEncodingTask::InitTask() {
  const int32_t ret = CWelsSliceEncodingTask::InitTask();
  if (ret != ENC_RETURN_SUCCESS) return ret;
  m_iStartTimeUs = NowUs();
  WelsLogPrint(&m_pEncCtx->sLogCtx, WELS_LOG_DEBUG,
               "[MT] CWelsLoadBalancingSlicingEncodingTask()InitTask for m_iSliceIdx %d at time=%ld", m_iSliceIdx,
               static_cast<long>(m_iStartTimeUs));
  return ENC_RETURN_SUCCESS;
}

// The measured span includes the base FinishTask, with its lock waits, as well as the coding. It
// is stored in microseconds, for example 5,004,200 - 5,000,000 = 4200, and failed slices get a
// time too.
void CWelsLoadBalancingSlicingEncodingTask::FinishTask() {
  CWelsSliceEncodingTask::FinishTask();
  const int64_t consumed = NowUs() - m_iStartTimeUs;
  m_pSlice->uiSliceConsumeTime = static_cast<uint32_t>(consumed);
  WelsLogPrint(&m_pEncCtx->sLogCtx, WELS_LOG_DEBUG,
               "[MT] CWelsLoadBalancingSlicingEncodingTask()FinishTask, coding_idx %d, um_iSliceIdx %d, "
               "uiSliceConsumeTime %d, m_iSliceSize %d, iFirstMbInSlice %d, count_num_mb_in_slice %d at time=%ld",
               CodingIndex(m_pEncCtx), m_iSliceIdx, m_pSlice->uiSliceConsumeTime, m_iSliceSize,
               m_pSlice->sSliceHeaderExt.sSliceHeader.iFirstMbInSlice, m_pSlice->iSliceMbNum,
               static_cast<long>(m_iStartTimeUs + consumed));
}

int32_t CWelsConstrainedSizeSlicingEncodingTask::ExecuteTask() {
  SDqLayer* layer = m_pEncCtx->pCurDqLayer;
  const int16_t partitions = static_cast<int16_t>(m_pEncCtx->iSliceThreadCount);
  // The thread count must be at least 1 and equal the number of partitions. With 4 of them, task 2
  // codes partition 2.
  const int32_t p = m_iSliceIdx % partitions;
  SThreadSliceBuffer& slot = layer->sThreadSliceBuffer[m_iThreadIdx];
  const int32_t first = layer->FirstMbIdxOfPartition[p], end = layer->EndMbIdxOfPartition[p];
  m_pSlice = &slot.pSliceBuffer[slot.iUsedSliceNum];
  // A slot that coded another partition of this picture before goes on
  // after its slices: this partition's start takes the set-up of its first.
  StartPartitionSlice(m_pEncCtx, slot.pSliceBuffer[0], m_pSlice, p);
  if (first == end) {
    m_pSlice->iSliceIdx = -1;  // an empty partition codes no slice
    return ENC_RETURN_SUCCESS;
  }
  if (end < first) return ENC_RETURN_SUCCESS;
  int32_t local_index = m_iSliceIdx;
  // A slice ends at its size budget or at the partition's end, and the macroblock loop then
  // records the last macroblock it coded. With an end of 99 and 59 coded last, 40 remain and
  // another slice follows; at 99 the loop stops. The test comes after the first slice because only
  // coding sets that record for this partition.
  do {
    // Growth starts while one entry is still free: a list of 35 grows once 34 are used. The slice
    // pointer is fetched after this step, so none from before the growth is used for coding.
    if (slot.iUsedSliceNum >= slot.iMaxSliceNum - 1) {
      WelsLockAcquire(&m_pEncCtx->pSliceThreadRes->mtxSliceBufferGrow);
      const int32_t grown = ReallocateThreadSliceList(m_pEncCtx, layer, m_pEncCtx->uiDependencyId, m_iThreadIdx);
      WelsLockRelease(&m_pEncCtx->pSliceThreadRes->mtxSliceBufferGrow);
      if (grown != ENC_RETURN_SUCCESS) return grown;
    }
    int32_t ret = GetSliceForThread(m_pEncCtx, &m_pSlice, m_iThreadIdx, local_index);
    if (ret != ENC_RETURN_SUCCESS) return ret;
    m_pSliceBs = &m_pSlice->sSliceBs;
    ResetSliceWriter(m_pSliceBs);
    ret = CodeSliceUnits(local_index, m_pSlice);
    if (ret != ENC_RETURN_SUCCESS) {
      WelsLogPrint(&m_pEncCtx->sLogCtx, WELS_LOG_WARNING,
                   "[MT] CWelsConstrainedSizeSlicingEncodingTask ExecuteTask(), WriteSliceBs not successful: "
                   "coding_idx %d, uiLocalSliceIdx %d, BufferSize %d, m_iSliceSize %d, iPayloadSize %d",
                   CodingIndex(m_pEncCtx), local_index, m_pSliceBs->uiSize, m_iSliceSize, m_pSliceBs->uiBsPos);
      return ret;
    }
    m_pEncCtx->pFuncList->pfAfterSliceHook(layer, m_pEncCtx->pFuncList, m_pSlice);
    LogSlice(local_index);
    WelsLogPrint(&m_pEncCtx->sLogCtx, WELS_LOG_DEBUG,
                 "[MT] CWelsConstrainedSizeSlicingEncodingTask(), coding_idx %d, iPartitionId %d, m_iThreadIdx %d, "
                 "iLocalSliceIdx %d, m_iSliceSize %d, iEndMbInPartition %d, pCurDq->LastCodedMbIdxOfPartition[%d] %d",
                 CodingIndex(m_pEncCtx), p, m_iThreadIdx, local_index, m_iSliceSize, end, p,
                 layer->LastCodedMbIdxOfPartition[p]);
    // Counted only once the slice is coded and written, so a failed slice does not use up an
    // entry.
    ++slot.iUsedSliceNum;
    // Stepping by the partition count keeps slice indices distinct between tasks: of 4 partitions,
    // partition 1 takes 1, 5, 9. It also keeps the index modulo the thread count constant, from
    // which the macroblock loop works out its partition.
    local_index += partitions;
  } while (layer->EndMbIdxOfPartition[p] - layer->LastCodedMbIdxOfPartition[p] > 0);
  return ENC_RETURN_SUCCESS;
}

// Needs neither a thread slot nor a slice buffer, so the init and finish steps are left out, and
// it reports success whatever the update does.
int32_t CWelsUpdateMbMapTask::Execute() {
  m_pEncCtx->pServices->UpdateSliceMbMap(m_pEncCtx->pCurDqLayer, m_iSliceIdx);
  return ENC_RETURN_SUCCESS;
}

}  // namespace wels
