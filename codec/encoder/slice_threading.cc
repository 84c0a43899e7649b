/*
 * Sets up and tears down what slice threads share, gathers their output into the frame and evens
 * out their load. InitSliceThreading makes the thread records, mutexes, task manager and bitstream
 * buffers; UninitSliceThreading undoes whatever part of that was done. WriteSliceBs encodes a
 * slice's units into its own buffer, and CopySliceBsToFrame then joins the slices in index order.
 * For the load, CalcSliceComplexRatio turns measured times into shares, from which
 * DynamicAdjustSlicing moves the slice boundaries through ApplySliceRunLengths.
 */
#include "codec/encoder/slice_threading.h"

#include <math.h>
#include <string.h>

#include "codec/common/memory_align.h"
#include "codec/common/trace.h"
#include "codec/encoder/aligned_block.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/nal_encap.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/slice_segment.h"
#include "codec/encoder/task_manage.h"

namespace wels {
namespace {

constexpr int32_t kRcBitrateMode = 1;

int32_t InitNextMutex(sWelsEncCtx* context) {
  SSliceThreading* smt = context->pSliceThreadRes;
  // iMutexesReady is both the index of the next mutex and the count of those initialised. It rises
  // only after success, so a mutex that failed is not destroyed later. UninitSliceThreading walks
  // the same list, so the two orders have to stay equal.
  WELS_MUTEX* const order[] = {&smt->mtxSliceBoundary, &smt->mtxThreadSlot, &smt->mtxSliceBufferGrow,
                               &context->mtxSliceResult};
  if (WelsLockInit(order[smt->iMutexesReady]) != 0) return ENC_RETURN_MEMALLOCERR;
  ++smt->iMutexesReady;
  return ENC_RETURN_SUCCESS;
}

int32_t SetUpSliceThreading(sWelsEncCtx* context, SWelsSvcCodingParam* param, int32_t bs_size) {
  CMemoryAlign* memory = context->pMemAlign;
  if (!AllocBlock(memory, &context->pSliceThreadRes, sizeof(SSliceThreading), "SSliceThreading"))
    return ENC_RETURN_MEMALLOCERR;
  SSliceThreading* smt = context->pSliceThreadRes;
  const int32_t threads = param->iMultipleThreadIdc;
  if (!AllocBlock(memory, &smt->pThreadPEncCtx, threads * static_cast<int64_t>(sizeof(SSliceThreadPrivateData)),
                  "pThreadPEncCtx")) {
    return ENC_RETURN_MEMALLOCERR;
  }
  for (int32_t i = 0; i < threads; ++i) smt->pThreadPEncCtx[i] = {context, i, i};
  // One mutex exists before the task manager is created; the other three follow after the buffers.
  // An early return leaves a half-built state, which InitSliceThreading hands to
  // UninitSliceThreading.
  if (InitNextMutex(context) != ENC_RETURN_SUCCESS) return ENC_RETURN_MEMALLOCERR;
  context->pTaskManage = CreateTaskManage(context);
  if (context->pTaskManage == nullptr) return ENC_RETURN_MEMALLOCERR;
  const int32_t pool = context->pTaskManage->GetThreadPoolThreadNum();
  // Clamped to 1..kMaxSliceThreads: a pool of 0 still gets one buffer.
  smt->iThreadBsBufferCount = pool < kMaxSliceThreads ? (pool < 1 ? 1 : pool) : kMaxSliceThreads;
  for (int32_t i = 0; i < smt->iThreadBsBufferCount; ++i) {
    if (!AllocBlock(memory, &smt->pThreadBsBuffer[i], bs_size, "pSmt->pThreadBsBuffer", false))
      return ENC_RETURN_MEMALLOCERR;
  }
  for (int32_t i = 0; i < 3; ++i) {
    if (InitNextMutex(context) != ENC_RETURN_SUCCESS) return ENC_RETURN_MEMALLOCERR;
  }
  return ENC_RETURN_SUCCESS;
}

// The slice's output bytes and NAL units, or none.
const SWelsSliceBs* SliceOutput(const SDqLayer* layer, int32_t index) {
  // Both passes of CopySliceBsToFrame use this test, so they skip the same slices and the space
  // checked equals the space written.
  const SSlice* slice = layer->ppSliceInLayer[index];
  return slice != nullptr && slice->sSliceBs.uiBsPos > 0 ? &slice->sSliceBs : nullptr;
}

}  // namespace

int32_t InitSliceThreading(sWelsEncCtx** context_ptr, SWelsSvcCodingParam* param, int32_t bs_size,
                           bool /*size_limited*/) {
  if (context_ptr == nullptr || *context_ptr == nullptr || param == nullptr || bs_size <= 0) return 1;
  // A failure frees what this call made and nothing else: the rest of the
  // context belongs to the caller's teardown.
  if (SetUpSliceThreading(*context_ptr, param, bs_size) != ENC_RETURN_SUCCESS) {
    WelsLogPrint(&(*context_ptr)->sLogCtx, WELS_LOG_ERROR, "[MT] InitSliceThreading(), the slice-thread resources failed");
    UninitSliceThreading(context_ptr);
    return 1;
  }
  return 0;
}

void UninitSliceThreading(sWelsEncCtx** context_ptr) {
  if (context_ptr == nullptr || *context_ptr == nullptr) return;
  sWelsEncCtx* context = *context_ptr;
  SSliceThreading* smt = context->pSliceThreadRes;
  if (smt == nullptr) return;
  WELS_MUTEX* const order[] = {&smt->mtxSliceBoundary, &smt->mtxThreadSlot, &smt->mtxSliceBufferGrow,
                               &context->mtxSliceResult};
  // After a set-up that stopped with 2 ready, this destroys mtxThreadSlot, then mtxSliceBoundary,
  // and leaves the other two alone.
  for (int32_t i = smt->iMutexesReady - 1; i >= 0; --i) WelsLockDestroy(order[i]);
  smt->iMutexesReady = 0;
  CMemoryAlign* memory = context->pMemAlign;
  FreeBlock(memory, &smt->pThreadPEncCtx, "pThreadPEncCtx");
  for (uint8_t*& buffer : smt->pThreadBsBuffer) FreeBlock(memory, &buffer, "pSmt->pThreadBsBuffer");
  for (bool& busy : smt->bThreadSlotBusy) busy = false;
  delete context->pTaskManage;
  context->pTaskManage = nullptr;
  FreeBlock(memory, &context->pSliceThreadRes, "SSliceThreading");
}

// The slice borrows the slot's buffer, which stays with pThreadBsBuffer. slot must be below
// iThreadBsBufferCount, and output starts again at the front of the slice's storage.
int32_t AttachThreadBsBuffer(sWelsEncCtx* context, int32_t slot, SSlice* slice) {
  slice->sSliceBs.pBsBuffer = context->pSliceThreadRes->pThreadBsBuffer[slot];
  slice->sSliceBs.uiBsPos = 0;
  return ENC_RETURN_SUCCESS;
}

int32_t WriteSliceBs(sWelsEncCtx* context, SWelsSliceBs* slice_bs, int32_t /*slice_index*/, int32_t* written) {
  *written = 0;
  const int32_t nals = slice_bs->iNalIndex;
  if (nals > 2) return ENC_RETURN_SUCCESS;
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  const int32_t before = slice_bs->uiBsPos;
  int32_t total = 0;
  for (int32_t k = 0; k < nals; ++k) {
    const SNalListEntry& nal = slice_bs->sNalList[k];
    // The temporal fallback may re-label the picture from the raw unit.
    if (param.bSceneChangeT0 && param.iRCMode == kRcBitrateMode && nal.iPayloadBytes <= slice_bs->uiSize) {
      memcpy(slice_bs->pBsRawNal, nal.pPayload, nal.iPayloadBytes);
      slice_bs->iBsRawNalLen = nal.iPayloadBytes;
    }
    int32_t length = 0;
    // Units are packed behind what the slice already holds. With uiBsPos 100 and units of 40 and
    // 25 bytes, the second goes to pBs + 140 with uiSize - 140 bytes left, and uiBsPos ends at
    // 165.
    const int32_t ret = WelsEncodeNal(&nal, &context->pCurDqLayer->sNalHeader, slice_bs->uiSize - before - total,
                                      slice_bs->pBs + before + total, &length);
    // uiBsPos is moved after the loop, so a failing unit leaves it at its old value and the
    // reported length at 0.
    if (ret != ENC_RETURN_SUCCESS) return ret;
    slice_bs->iNalLen[k] = length;
    total += length;
  }
  slice_bs->uiBsPos = before + total;
  *written = total;
  return ENC_RETURN_SUCCESS;
}

int32_t CopySliceBsToFrame(sWelsEncCtx* context, SLayerBsInfo* info, int32_t slices, int32_t* appended) {
  const SDqLayer* layer = context->pCurDqLayer;
  *appended = 0;
  // Threaded slices may together outgrow the frame buffer: the frame fails
  // rather than writing past it.
  int64_t bytes = 0;
  int32_t nals = 0;
  // Everything is added up before a byte is copied, so a frame that does not fit leaves pFrameBs,
  // iFrameBsPos and the unit count untouched.
  for (int32_t i = 0; i < slices; ++i) {
    const SWelsSliceBs* bs = SliceOutput(layer, i);
    if (bs == nullptr) continue;
    bytes += bs->uiBsPos;
    nals += bs->iNalIndex;
  }
  // pNalLengthInByte points into the output's pNalLen array, so the difference is the number of
  // entries before this layer's. With 3 before it, 1 unit in the layer and 4 new ones, 8 entries
  // must fit.
  const int64_t used_nals = info->pNalLengthInByte - context->pOut->pNalLen;
  if (context->iFrameBsPos + bytes > context->iFrameBsSize ||
      used_nals + info->iNalCount + nals > context->pOut->iNalCapacity) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR,
                 "[MT] CopySliceBsToFrame(), %lld bytes of %d slices do not fit the frame buffer",
                 static_cast<long long>(bytes), slices);
    return ENC_RETURN_MEMOVERFLOWFOUND;
  }
  for (int32_t i = 0; i < slices; ++i) {
    const SWelsSliceBs* bs = SliceOutput(layer, i);
    if (bs == nullptr) continue;
    memcpy(context->pFrameBs + context->iFrameBsPos, bs->pBs, bs->uiBsPos);
    context->iFrameBsPos += bs->uiBsPos;
    info->pNalLengthInByte[info->iNalCount] = bs->iNalLen[0];
    if (bs->iNalIndex == 2) info->pNalLengthInByte[info->iNalCount + 1] = bs->iNalLen[1];
    info->iNalCount += bs->iNalIndex;
  }
  *appended = static_cast<int32_t>(bytes);
  return ENC_RETURN_SUCCESS;
}

int32_t UpdateSliceMbMap(SDqLayer* layer, int32_t slice_index) {
  const int32_t first = layer->pFirstMbIdxOfSlice[slice_index];
  const int32_t count = layer->pCountMbNumInSlice[slice_index];
  const int32_t cols = layer->iMbWidth;
  // The range picks the macroblocks while the flags come from the map, so both must describe the
  // same cut when this runs.
  for (int32_t k = first; k < first + count; ++k)
    SetMbNeighbourFlags(layer, &layer->sMbDataP[k], cols, static_cast<uint16_t>(slice_index));
  return ENC_RETURN_SUCCESS;
}

void CalcSliceComplexRatio(SDqLayer* layer) {
  const int32_t slices = layer->sSliceEncCtx.iSliceTotal;
  int32_t speeds[kMaxSlicesNum] = {};
  const int32_t n = slices < kMaxSlicesNum ? slices : kMaxSlicesNum;
  int64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    const SSlice* slice = layer->ppSliceInLayer[i];
    const uint32_t t = slice->uiSliceConsumeTime;
    const int64_t mbs = static_cast<int64_t>(slice->iSliceMbNum) * 100;
    // Speed is a hundred times the macroblocks per time unit, rounded; a time of 0 counts as 1,
    // which avoids a division by zero. 600 macroblocks in 100 units give 600, in 300 units 200.
    speeds[i] = static_cast<int32_t>(t == 0 ? mbs : (mbs + t / 2) / t);
    sum += speeds[i];
  }
  for (int32_t i = 0; i < n; ++i) {
    const int64_t scaled = static_cast<int64_t>(speeds[i]) * 100;
    // The share of the summed speed in whole percent, held in a float. Speeds 600 and 200 give
    // (400 + 60000) / 800 = 75 and (400 + 20000) / 800 = 25, so the faster slice is due more
    // macroblocks.
    layer->ppSliceInLayer[i]->iSliceComplexRatio = static_cast<float>(sum == 0 ? scaled : (sum / 2 + scaled) / sum);
  }
}

bool NeedDynamicAdjust(SSlice** slices, int32_t count) {
  if (slices == nullptr || count <= 0) return false;
  uint32_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (slices[i] == nullptr) return false;
    total += slices[i]->uiSliceConsumeTime;
  }
  if (total == 0) return false;
  const float share = 1.0f / count;
  float sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    const float d = static_cast<float>(slices[i]->uiSliceConsumeTime) / total - share;
    sum += d * d;
  }
  // Root mean square distance from an equal share. Times 60 and 40 give shares 0.6 and 0.4, a
  // distance of 0.1 against a limit of 0.020001, so an adjustment is due; 51 and 49 give 0.01 and
  // are left alone.
  const float rms = sqrtf(sum / count);
  const float threshold = count > 7 ? 0.032001f : count >= 4 ? 0.021501f : count == 1 ? 1.0f : 0.020001f;
  return rms > threshold;
}

void DynamicAdjustSlicing(sWelsEncCtx* context, SDqLayer* layer, int32_t did) {
  const int32_t n = layer->sSliceEncCtx.iSliceTotal;
  const int32_t total = layer->sSliceEncCtx.iMbTotal;
  const bool rc = context->pSvcParam->iRCMode != RC_OFF_MODE;
  // The smallest run a slice may get: a macroblock row, or one iNumMbInEachGom group when rate
  // control is on.
  int32_t least = layer->iMbWidth;
  if (rc) {
    least = context->pWelsSvcRc[did].iNumMbInEachGom;
    if (least <= 0) {
      WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR,
                   "[MT] DynamicAdjustSlicing(), invalid iNumMbInEachGom= %d from RC, iDid= %d, iCountNumMb= %d",
                   least, did, total);
      return;
    }
    if (static_cast<int64_t>(n) * least >= total) return;
  }
  if (n < 2 || n % 2 != 0 || n > kMaxSliceThreads) return;
  int32_t runs[kMaxSliceThreads] = {};
  int32_t remaining = total;
  for (int32_t k = 0; k + 1 < n; ++k) {
    int32_t target = static_cast<int32_t>(
        (static_cast<int64_t>(total) * static_cast<int32_t>(layer->ppSliceInLayer[k]->iSliceComplexRatio) + 50) / 100);
    // Example with rate control: total 1200, two slices, ratio 75 and groups of 40. The target of
    // 900 is cut to 880, a whole number of groups. The room is 1160, so slice 0 gets 880 and the
    // last slice the remaining 320.
    if (rc) target = target / least * least;
    // Holds back least macroblocks for each slice still to come.
    const int32_t room = remaining - (n - 1 - k) * least;
    const int32_t run = target < least ? least : target < room ? target : room;
    if (remaining - run <= 0) return;  // a later slice would be left empty
    runs[k] = run;
    remaining -= run;
  }
  // The last slice takes the rest, so the runs add up to the picture; its length need not be a
  // multiple of least.
  runs[n - 1] = remaining;
  if (ApplySliceRunLengths(layer, runs) == 0) layer->bNeedAdjustingSlicing = true;
}

void AdjustBaseLayerSlicing(sWelsEncCtx* context) {
  SDqLayer* layer = context->ppDqLayerList[0];
  // pCurDqLayer stays on the base layer after the call; AdjustLayerSlicing does not touch it.
  context->pCurDqLayer = layer;
  if (NeedDynamicAdjust(layer->ppSliceInLayer, layer->sSliceEncCtx.iSliceTotal)) DynamicAdjustSlicing(context, layer, 0);
}

void AdjustLayerSlicing(sWelsEncCtx* context, int32_t did) {
  const SWelsSvcCodingParam& param = *context->pSvcParam;
  SDqLayer* layer = context->ppDqLayerList[did];
  const int32_t count = layer->sSliceEncCtx.iSliceTotal;
  SSlice** measured = layer->ppSliceInLayer;
  // Outside simulcast, a layer is judged by the times of the layer below when that one has a fixed
  // slice count no larger than the thread count.
  if (did > 0 && !param.bSimulcastAVC) {
    const SSliceArgument& lower = param.sSpatialLayers[did - 1].sSliceArgument;
    if (lower.uiSliceMode == SM_FIXEDSLCNUM_SLICE && lower.uiSliceNum <= param.iMultipleThreadIdc)
      measured = context->ppDqLayerList[did - 1]->ppSliceInLayer;
  }
  // The measured slices decide whether to adjust; the new runs are computed from the ratios in the
  // layer's own slices.
  if (NeedDynamicAdjust(measured, count)) DynamicAdjustSlicing(context, layer, did);
}

int32_t GetCpuCoreCount() {
  // Zeroed first, so the result is 0 if the call below does not fill in the count.
  WelsLogicalProcessInfo info = {};
  WelsGetCpuCount(&info);
  return info.ProcessorCount;
}

}  // namespace wels
