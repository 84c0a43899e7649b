/*
 * Keeps the slice records of a layer: the record buffers, each record's macroblock caches and
 * bitstream buffers, and the layer's flat list of pointers to the records. InitSliceInLayer builds
 * them and FreeSliceInLayer takes them down. While a picture is coded, GetSliceForThread hands out
 * records and the reallocation functions grow a buffer; afterwards SliceLayerInfoUpdate puts the
 * flat list in picture order and counts the NAL units. The flat list owns no record, so moving a
 * buffer makes its entries stale until they are listed again.
 */
#include "codec/encoder/slice_list.h"

#include <string.h>

#include "codec/common/memory_align.h"
#include "codec/common/trace.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/slice_threading.h"

namespace wels {

namespace {

template <typename T>
bool AllocCache(T** p, uint32_t bytes, const char* tag, CMemoryAlign* memory) {
  *p = static_cast<T*>(memory->AllocAlignedZeroed(bytes, tag));
  // *p has been written even if the allocation failed, so a failed cache is null and FreeCache
  // passes over it.
  return *p != nullptr;
}

template <typename T>
void FreeCache(T** p, const char* tag, CMemoryAlign* memory) {
  // Null is accepted and the pointer is cleared afterwards, so a partly built record can be freed
  // and a second call does nothing.
  if (*p == nullptr) return;
  memory->FreeAligned(*p, tag);
  *p = nullptr;
}

// pSliceBsa is not freed: it points into the record itself or at the shared writer. A record
// without its own buffers has null here.
void FreeSliceBuffers(SSlice* slice, CMemoryAlign* memory) {
  FreeMbCacheBuffers(slice, memory);
  FreeCache(&slice->sSliceBs.pBs, "sSliceBs.pBs", memory);
  FreeCache(&slice->sSliceBs.pBsRawNal, "sSliceBs.pBsRawNal", memory);
}

// Index -1 marks a record no slice uses; ReOrderSliceInLayer puts such records behind the coded
// ones.
void ResetRecord(SSlice* slice, int32_t index) {
  slice->iSliceIdx = index;
  slice->uiThreadIdx = 0;
  slice->iSliceMbNum = 0;
  slice->sSliceHeaderExt.sSliceHeader.iFirstMbInSlice = 0;
}

// Cuts a larger thread count to the kMaxSliceThreads entries of sThreadSliceBuffer. A count of 0
// stays 0, which DynSliceRealloc raises to 1.
int32_t ThreadBufferCount(const sWelsEncCtx* context) {
  return context->iSliceThreadCount > kMaxSliceThreads ? kMaxSliceThreads : context->iSliceThreadCount;
}

// Buffers not in use have capacity 0, so the sum is also right when buffer 0 alone serves the
// layer.
int32_t CapacitySum(const SDqLayer* layer, int32_t buffers) {
  int32_t sum = 0;
  for (int32_t i = 0; i < buffers; ++i) sum += layer->sThreadSliceBuffer[i].iMaxSliceNum;
  return sum;
}

// ppSliceInLayer lists buffer 0's records, then buffer 1's, and so on.
void ListSlicesInLayer(SDqLayer* layer, int32_t buffers) {
  // Writes as many entries as CapacitySum returns, so ppSliceInLayer must already be that long.
  int32_t n = 0;
  for (int32_t i = 0; i < buffers; ++i) {
    const SThreadSliceBuffer& buffer = layer->sThreadSliceBuffer[i];
    for (int32_t k = 0; k < buffer.iMaxSliceNum; ++k) layer->ppSliceInLayer[n++] = &buffer.pSliceBuffer[k];
  }
}

// Has to agree with bOwnSliceBs in InitSliceInLayer: records added to a list must choose between
// own and shared writer as the first ones did.
bool OwnSliceBs(const sWelsEncCtx* context, const SSliceArgument* argument) {
  return context->pSvcParam->iMultipleThreadIdc > 1 && argument->uiSliceMode != SM_SINGLE_SLICE;
}

}  // namespace

// Stops at the first failed allocation and leaves the earlier ones for the caller to free.
// Pointers behind the failed one are not touched, so the record must come in zeroed. One slice
// takes 512 + 768 + 384 + 32 + 2560 + 16 + 16 + 816 = 5104 bytes.
int32_t AllocMbCacheBuffers(SSlice* slice, CMemoryAlign* memory) {
  SMbCache& cache = slice->sMbCacheInfo;
  const bool ok = AllocCache(&cache.pMemPredMb, 512, "pMbCache->pMemPredMb", memory) &&
                  AllocCache(&cache.pCoeffLevel, 768, "pMbCache->pCoeffLevel", memory) &&
                  AllocCache(&cache.pSkipMb, 384, "pMbCache->pSkipMb", memory) &&
                  AllocCache(&cache.pMemPredBlk4, 32, "pMbCache->pMemPredBlk4", memory) &&
                  AllocCache(&cache.pBufferInterPredMe, 2560, "pMbCache->pBufferInterPredMe", memory) &&
                  AllocCache(&cache.pPrevIntra4x4PredModeFlag, 16, "pMbCache->pPrevIntra4x4PredModeFlag", memory) &&
                  AllocCache(&cache.pRemIntra4x4PredModeFlag, 16, "pMbCache->pRemIntra4x4PredModeFlag", memory) &&
                  AllocCache(&cache.pDct, 816, "pMbCache->pDct", memory);
  return ok ? ENC_RETURN_SUCCESS : ENC_RETURN_MEMALLOCERR;
}

void FreeMbCacheBuffers(SSlice* slice, CMemoryAlign* memory) {
  SMbCache& cache = slice->sMbCacheInfo;
  FreeCache(&cache.pMemPredMb, "pMbCache->pMemPredMb", memory);
  FreeCache(&cache.pCoeffLevel, "pMbCache->pCoeffLevel", memory);
  FreeCache(&cache.pSkipMb, "pMbCache->pSkipMb", memory);
  FreeCache(&cache.pMemPredBlk4, "pMbCache->pMemPredBlk4", memory);
  FreeCache(&cache.pBufferInterPredMe, "pMbCache->pBufferInterPredMe", memory);
  FreeCache(&cache.pPrevIntra4x4PredModeFlag, "pMbCache->pPrevIntra4x4PredModeFlag", memory);
  FreeCache(&cache.pRemIntra4x4PredModeFlag, "pMbCache->pRemIntra4x4PredModeFlag", memory);
  FreeCache(&cache.pDct, "pMbCache->pDct", memory);
}

// With own buffers each slice writes through the writer inside its record, which lets threads code
// side by side. Without them all records share one writer, and their slices have to be written one
// after the other.
int32_t InitSliceBsBuffer(SSlice* slice, SBsWriter* shared, bool own, int32_t size, CMemoryAlign* memory) {
  SWelsSliceBs& bs = slice->sSliceBs;
  bs.uiSize = size;
  bs.uiBsPos = 0;
  if (!own) {
    bs.pBs = nullptr;
    slice->pSliceBsa = shared;
    return ENC_RETURN_SUCCESS;
  }
  // Points into the record itself, so a copy of the record still aims at the old place;
  // ReallocateSliceList repairs that.
  slice->pSliceBsa = &bs.sBsWrite;
  if (!AllocCache(&bs.pBs, static_cast<uint32_t>(size), "sSliceBs.pBs", memory) ||
      !AllocCache(&bs.pBsRawNal, static_cast<uint32_t>(size), "sSliceBs.pBsRawNal", memory)) {
    return ENC_RETURN_MEMALLOCERR;
  }
  return ENC_RETURN_SUCCESS;
}

int32_t InitSliceList(SSlice* list, SBsWriter* shared, int32_t count, int32_t size, bool own, CMemoryAlign* memory) {
  if (size <= 0) return ENC_RETURN_UNEXPECTED;
  for (int32_t i = 0; i < count; ++i) {
    ResetRecord(&list[i], i);
    int32_t ret = InitSliceBsBuffer(&list[i], shared, own, size, memory);
    if (ret == ENC_RETURN_SUCCESS) ret = AllocMbCacheBuffers(&list[i], memory);
    // The records so far keep what they got, and the zeroed rest holds null pointers, so
    // FreeSliceList can still walk the full count.
    if (ret != ENC_RETURN_SUCCESS) return ret;
  }
  return ENC_RETURN_SUCCESS;
}

void FreeSliceList(SSlice** list, int32_t count, CMemoryAlign* memory, const char* tag) {
  if (*list == nullptr) return;
  // The buffers go before the list, as the pointers to them live in its records.
  for (int32_t i = 0; i < count; ++i) FreeSliceBuffers(&(*list)[i], memory);
  memory->FreeAligned(*list, tag);
  *list = nullptr;
}

int32_t InitSliceThreadInfo(sWelsEncCtx* context, SDqLayer* layer, int32_t layer_index, CMemoryAlign* memory) {
  const int32_t slices = layer->iMaxSliceNum < 1 ? 1 : layer->iMaxSliceNum;
  int32_t buffers = 1;
  int32_t capacity = slices;
  if (layer->bPerThreadSliceBuffers) {
    buffers = context->pSvcParam->iMultipleThreadIdc;
    // The added one covers the remainder: 35 slices over 4 threads give 35 / 4 + 1 = 9 records
    // each, 36 together. The test for 0 guards the division.
    capacity = buffers == 0 ? 0 : slices / buffers + 1;
  }
  if (buffers > kMaxSliceThreads) buffers = kMaxSliceThreads;
  for (int32_t i = 0; i < buffers; ++i) {
    SThreadSliceBuffer& buffer = layer->sThreadSliceBuffer[i];
    buffer.iMaxSliceNum = capacity;
    buffer.iUsedSliceNum = 0;
    buffer.pSliceBuffer = static_cast<SSlice*>(
        memory->AllocAlignedZeroed(static_cast<uint32_t>(sizeof(SSlice) * capacity), "pSliceBuffer"));
    if (buffer.pSliceBuffer == nullptr) {
      // A buffer without a list must not count in CapacitySum.
      buffer.iMaxSliceNum = 0;
      WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR,
                   "CWelsH264SVCEncoder::InitSliceThreadInfo: pSliceThreadInfo->pSliceBuffer[iIdx] is NULL");
      return ENC_RETURN_MEMALLOCERR;
    }
    const int32_t ret = InitSliceList(buffer.pSliceBuffer, &context->pOut->sBsWriter, capacity,
                                      context->iSliceBsBudget[layer_index], layer->bOwnSliceBs, memory);
    if (ret != ENC_RETURN_SUCCESS) return ret;
  }
  // FreeSliceInLayer and ReOrderSliceInLayer walk the whole array, so the entries behind those in
  // use are emptied.
  for (int32_t i = buffers; i < kMaxSliceThreads; ++i) layer->sThreadSliceBuffer[i] = SThreadSliceBuffer{};
  return ENC_RETURN_SUCCESS;
}

int32_t InitSliceInLayer(sWelsEncCtx* context, SDqLayer* layer, int32_t layer_index, CMemoryAlign* memory) {
  const SSliceArgument& argument = context->pSvcParam->sSpatialLayers[layer_index].sSliceArgument;
  // iMaxSliceNum comes in as the number of slices foreseen and goes out as the number of records.
  // In size-limited mode with four threads, 35 becomes 4 * 9 = 36, and the ranges are then set up
  // for 35.
  const int32_t slices_before = layer->iMaxSliceNum;
  const bool threads = context->pSvcParam->iMultipleThreadIdc >= 2;
  // Both flags are set before InitSliceThreadInfo, which picks the number of buffers and the kind
  // of writer by them.
  layer->bOwnSliceBs = threads && argument.uiSliceMode != SM_SINGLE_SLICE;
  layer->bPerThreadSliceBuffers = threads && argument.uiSliceMode == SM_SIZELIMITED_SLICE;
  if (InitSliceThreadInfo(context, layer, layer_index, memory) != ENC_RETURN_SUCCESS) {
    return ENC_RETURN_MEMALLOCERR;
  }
  const int32_t buffers = ThreadBufferCount(context);
  layer->iMaxSliceNum = CapacitySum(layer, buffers);
  const uint32_t n = static_cast<uint32_t>(layer->iMaxSliceNum);
  const char* missing = nullptr;
  if (!AllocCache(&layer->ppSliceInLayer, n * sizeof(SSlice*), "ppSliceInLayer", memory)) {
    missing = "CWelsH264SVCEncoder::InitSliceInLayer() pDqLayer->ppSliceInLayer is NULL";
  } else if (!AllocCache(&layer->pFirstMbIdxOfSlice, n * sizeof(int32_t), "pFirstMbIdxOfSlice", memory)) {
    missing = "CWelsH264SVCEncoder::InitSliceInLayer() pDqLayer->pFirstMbIdxOfSlice is NULL";
  } else if (!AllocCache(&layer->pCountMbNumInSlice, n * sizeof(int32_t), "pCountMbNumInSlice", memory)) {
    missing = "CWelsH264SVCEncoder::InitSliceInLayer() pDqLayer->pCountMbNumInSlice is NULL";
  }
  // What was allocated stays attached to the layer; FreeSliceInLayer can free it and passes over
  // the arrays that are still null.
  if (missing != nullptr) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "%s", missing);
    return ENC_RETURN_MEMALLOCERR;
  }
  // The arrays hold iMaxSliceNum entries, however many slices were foreseen.
  const int32_t ranges = slices_before < layer->iMaxSliceNum ? slices_before : layer->iMaxSliceNum;
  const int32_t ret = SetupSliceRanges(layer, &argument, ranges);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  ListSlicesInLayer(layer, buffers);
  return ENC_RETURN_SUCCESS;
}

void FreeSliceInLayer(SDqLayer* layer, CMemoryAlign* memory) {
  for (SThreadSliceBuffer& buffer : layer->sThreadSliceBuffer) {
    FreeSliceList(&buffer.pSliceBuffer, buffer.iMaxSliceNum, memory, "pSliceBuffer");
    buffer = SThreadSliceBuffer{};
  }
  FreeCache(&layer->ppSliceInLayer, "ppSliceInLayer", memory);
  FreeCache(&layer->pFirstMbIdxOfSlice, "pFirstMbIdxOfSlice", memory);
  FreeCache(&layer->pCountMbNumInSlice, "pCountMbNumInSlice", memory);
}

int32_t ResetSliceIndexes(sWelsEncCtx* context) {
  SDqLayer* layer = context->pCurDqLayer;
  for (int32_t i = 0; i < layer->iMaxSliceNum; ++i) {
    // A null entry can remain after ReOrderSliceInLayer gave up midway. The records before it have
    // been reset by then.
    if (layer->ppSliceInLayer[i] == nullptr) return ENC_RETURN_UNEXPECTED;
    layer->ppSliceInLayer[i]->iSliceIdx = -1;
  }
  // With the counts at 0, GetSliceForThread starts again at the first record of each buffer.
  for (int32_t i = 0; i < ThreadBufferCount(context); ++i) layer->sThreadSliceBuffer[i].iUsedSliceNum = 0;
  return ENC_RETURN_SUCCESS;
}

int32_t GetSliceForThread(sWelsEncCtx* context, SSlice** slice, int32_t thread_index, int32_t slice_index) {
  SDqLayer* layer = context->pCurDqLayer;
  SSlice* record;
  // With per-thread buffers a thread takes the next record of its own buffer, so no two threads
  // pick the same one; otherwise the slice number picks the record in buffer 0. iUsedSliceNum is
  // read here but not advanced, and it must be below the buffer's iMaxSliceNum.
  if (layer->bPerThreadSliceBuffers) {
    SThreadSliceBuffer& buffer = layer->sThreadSliceBuffer[thread_index];
    record = &buffer.pSliceBuffer[buffer.iUsedSliceNum];
  } else {
    record = &layer->sThreadSliceBuffer[0].pSliceBuffer[slice_index];
  }
  record->iSliceIdx = slice_index;
  record->uiThreadIdx = thread_index;
  // SliceLayerInfoUpdate later adds up iNalIndex over the slices with bytes written, so values
  // left from the last picture would be counted again.
  record->sSliceBs.uiBsPos = 0;
  record->sSliceBs.iNalIndex = 0;
  record->sSliceBs.pBsBuffer =
      context->pSliceThreadRes != nullptr ? context->pSliceThreadRes->pThreadBsBuffer[thread_index] : nullptr;
  *slice = record;
  return ENC_RETURN_SUCCESS;
}

int32_t NewSliceCapacity(sWelsEncCtx* context, const SSlice* last, int32_t old_count, int32_t* new_count) {
  // An old count of 0 is refused, since doubling it would not grow the list.
  if (context == nullptr || last == nullptr || old_count == 0) return ENC_RETURN_INVALIDINPUT;
  if (context->iSliceThreadCount <= 1) {
    *new_count = 2 * old_count;
    return ENC_RETURN_SUCCESS;
  }
  const SDqLayer* layer = context->pCurDqLayer;
  // A record without a slice names no partition: all of it counts as left.
  if (last->iSliceIdx < 0) {
    *new_count = 2 * old_count;
    return ENC_RETURN_SUCCESS;
  }
  // Within a partition the slice numbers step by the thread count, so the remainder names the
  // partition: with 4 threads, slices 2, 6 and 10 belong to partition 2.
  const int32_t partition = last->iSliceIdx % ThreadBufferCount(context);
  const int32_t end = layer->EndMbIdxOfPartition[partition];
  const int32_t coded = layer->LastCodedMbIdxOfPartition[partition];
  const int32_t first = layer->FirstMbIdxOfPartition[partition];
  // With 20 records and a partition 0..99 coded up to 24, (99 - 24 + 1) * 100 / 100 = 76 percent
  // is left, which gives 20 * 76 / 100 = 15 more records, 35 in all.
  const int32_t share = (end - coded + 1) * 100 / (end - first + 1);  // percent of the partition left
  int32_t extra = old_count * share;
  // Less than one record becomes 1, and then half the old count is the least: 9 records with 6
  // percent left give 54, so 1, then 9 / 2 = 4, and 13 in all. A list of one record still grows by
  // 1, as 1 / 2 is 0.
  extra = extra >= -99 && extra <= 99 ? 1 : extra / 100;
  if (extra < old_count / 2) extra = old_count / 2;
  *new_count = old_count + extra;
  return ENC_RETURN_SUCCESS;
}

int32_t ReallocateSliceList(sWelsEncCtx* context, const SSliceArgument* argument, SSlice** list, int32_t old_count,
                            int32_t new_count) {
  // On success every pointer to an old record is stale, both in ppSliceInLayer and where
  // GetSliceForThread handed one out. new_count must not be below old_count, or the copy would run
  // past the new block.
  if (list == nullptr || *list == nullptr || argument == nullptr) return ENC_RETURN_INVALIDINPUT;
  CMemoryAlign* memory = context->pMemAlign;
  const bool own = OwnSliceBs(context, argument);
  const int32_t size = context->iSliceBsBudget[context->uiDependencyId];
  SSlice* grown = static_cast<SSlice*>(
      memory->AllocAlignedZeroed(static_cast<uint32_t>(sizeof(SSlice) * new_count), "pSliceBuffer"));
  if (grown == nullptr) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "CWelsH264SVCEncoder::ReallocateSliceList: pNewSliceList is NULL");
    return ENC_RETURN_MEMALLOCERR;
  }
  // A flat copy: for now both lists hold the same cache and bitstream pointers. So just one of the
  // two blocks is released at the end, and the buffers of the first old_count records are not
  // freed with it.
  memcpy(grown, *list, sizeof(SSlice) * old_count);
  // The copies still point at the old records' writers.
  if (own) {
    for (int32_t i = 0; i < old_count; ++i) grown[i].pSliceBsa = &grown[i].sSliceBs.sBsWrite;
  }
  // A negative QP takes the same way out as a failed allocation, before a new record is set up
  // with it.
  int32_t ret = context->iGlobalQp < 0 ? ENC_RETURN_INVALIDINPUT : ENC_RETURN_SUCCESS;
  for (int32_t i = old_count; i < new_count && ret == ENC_RETURN_SUCCESS; ++i) {
    SSlice* slice = &grown[i];
    ResetRecord(slice, -1);
    ret = InitSliceBsBuffer(slice, &context->pOut->sBsWriter, own, size, memory);
    if (ret == ENC_RETURN_SUCCESS) ret = AllocMbCacheBuffers(slice, memory);
    // What does not change between slices comes from the first record.
    slice->bSliceHeaderExtFlag = grown[0].bSliceHeaderExtFlag;
    slice->sSlicingOverRc = SRcSlicing{};
    slice->sSlicingOverRc.iGomQp = context->iGlobalQp;
  }
  if (ret != ENC_RETURN_SUCCESS) {
    // Only what this call made goes; the old list stays in place.
    for (int32_t i = old_count; i < new_count; ++i) FreeSliceBuffers(&grown[i], memory);
    memory->FreeAligned(grown, "pSliceBuffer");
    return ret;
  }
  memory->FreeAligned(*list, "pSliceBuffer");
  *list = grown;
  return ENC_RETURN_SUCCESS;
}

int32_t ReallocateThreadSliceList(sWelsEncCtx* context, SDqLayer* layer, int32_t layer_index, int32_t thread_index) {
  SThreadSliceBuffer& buffer = layer->sThreadSliceBuffer[thread_index];
  // The growth follows the partition this thread codes: the record it coded
  // last carries its number. The buffer's last record is not handed out yet
  // (numbered -1), so it would name no partition, or one another thread is
  // changing.
  const SSlice* last = &buffer.pSliceBuffer[buffer.iUsedSliceNum > 0 ? buffer.iUsedSliceNum - 1 : 0];
  int32_t new_count = 0;
  int32_t ret = NewSliceCapacity(context, last, buffer.iMaxSliceNum, &new_count);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  ret = ReallocateSliceList(context, &context->pSvcParam->sSpatialLayers[layer_index].sSliceArgument,
                            &buffer.pSliceBuffer, buffer.iMaxSliceNum, new_count);
  // Only this buffer's capacity changes. The layer's iMaxSliceNum and flat list are common to all
  // threads and lag behind until SliceLayerInfoUpdate brings them up.
  if (ret == ENC_RETURN_SUCCESS) buffer.iMaxSliceNum = new_count;
  return ret;
}

int32_t DynSliceRealloc(sWelsEncCtx* context) {
  SDqLayer* layer = context->pCurDqLayer;
  int32_t ret = ReallocateThreadSliceList(context, layer, context->uiDependencyId, 0);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  const int32_t buffers = ThreadBufferCount(context) < 1 ? 1 : ThreadBufferCount(context);
  const int32_t total = CapacitySum(layer, buffers);
  // The order matters: the arrays are extended before ListSlicesInLayer writes total entries, and
  // iMaxSliceNum changes last because it tells how many old entries to copy. One thread with 35
  // records ends up with 70.
  ret = ExtendLayerBuffer(context, layer->iMaxSliceNum, total);
  if (ret != ENC_RETURN_SUCCESS) return ret;
  ListSlicesInLayer(layer, buffers);
  layer->iMaxSliceNum = total;
  return ENC_RETURN_SUCCESS;
}

int32_t ExtendLayerBuffer(sWelsEncCtx* context, int32_t old_count, int32_t new_count) {
  SDqLayer* layer = context->pCurDqLayer;
  CMemoryAlign* memory = context->pMemAlign;
  const uint32_t n = static_cast<uint32_t>(new_count);
  SSlice** list = static_cast<SSlice**>(memory->AllocAlignedZeroed(n * sizeof(SSlice*), "ppSliceInLayer"));
  int32_t* first = static_cast<int32_t*>(memory->AllocAlignedZeroed(n * sizeof(int32_t), "pFirstMbIdxOfSlice"));
  int32_t* count = static_cast<int32_t*>(memory->AllocAlignedZeroed(n * sizeof(int32_t), "pCountMbNumInSlice"));
  // All three arrays are requested before an old one is released, so a failure leaves the layer as
  // it was.
  const char* missing = list == nullptr    ? "CWelsH264SVCEncoder::ExtendLayerBuffer: ppSlice is NULL"
                        : first == nullptr ? "CWelsH264SVCEncoder::ExtendLayerBuffer: pFirstMbIdxOfSlice is NULL"
                        : count == nullptr ? "CWelsH264SVCEncoder::ExtendLayerBuffer: pCountMbNumInSlice is NULL"
                                           : nullptr;
  if (missing != nullptr) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "%s", missing);
    FreeCache(&list, "ppSliceInLayer", memory);
    FreeCache(&first, "pFirstMbIdxOfSlice", memory);
    FreeCache(&count, "pCountMbNumInSlice", memory);
    return ENC_RETURN_MEMALLOCERR;
  }
  // The ranges are carried over and their new tail stays 0. The pointer list is not copied: it is
  // null throughout until the caller fills it with ListSlicesInLayer or ReOrderSliceInLayer.
  // Updating iMaxSliceNum is left to the caller too.
  memcpy(first, layer->pFirstMbIdxOfSlice, sizeof(int32_t) * old_count);
  memcpy(count, layer->pCountMbNumInSlice, sizeof(int32_t) * old_count);
  FreeCache(&layer->ppSliceInLayer, "ppSliceInLayer", memory);
  FreeCache(&layer->pFirstMbIdxOfSlice, "pFirstMbIdxOfSlice", memory);
  FreeCache(&layer->pCountMbNumInSlice, "pCountMbNumInSlice", memory);
  layer->ppSliceInLayer = list;
  layer->pFirstMbIdxOfSlice = first;
  layer->pCountMbNumInSlice = count;
  return ENC_RETURN_SUCCESS;
}

int32_t ReOrderSliceInLayer(sWelsEncCtx* context, int32_t slice_mode, int32_t thread_count) {
  SDqLayer* layer = context->pCurDqLayer;
  const int32_t total = layer->sSliceEncCtx.iSliceTotal;
  int32_t offset[kMaxSliceThreads] = {0};
  int32_t coded = total;
  int32_t divisor = 1;
  // In this mode partition p numbers its slices p, p + n, p + 2n for n threads. offset[p] counts
  // the slices of the partitions before it, which is where its own begin in picture order.
  if (slice_mode == SM_SIZELIMITED_SLICE) {
    if (thread_count < 1 || thread_count > kMaxSliceThreads) return ENC_RETURN_UNEXPECTED;
    coded = 0;
    for (int32_t p = 0; p < thread_count; ++p) {
      offset[p] = coded;
      coded += layer->NumSliceCodedOfPartition[p];
    }
    divisor = thread_count;
  }
  if (coded != total) return ENC_RETURN_UNEXPECTED;

  for (int32_t i = 0; i < layer->iMaxSliceNum; ++i) layer->ppSliceInLayer[i] = nullptr;
  int32_t placed = 0;
  // Unused records follow the coded ones, so the first iSliceTotal entries are the picture's
  // slices.
  int32_t free_position = coded;
  for (SThreadSliceBuffer& buffer : layer->sThreadSliceBuffer) {
    for (int32_t k = 0; k < buffer.iMaxSliceNum; ++k) {
      SSlice* slice = &buffer.pSliceBuffer[k];
      int32_t position;
      if (slice->iSliceIdx == -1) {
        position = free_position++;
      } else {
        // Below -1 the remainder could be negative and index offset out of bounds.
        if (slice->iSliceIdx < 0) return ENC_RETURN_UNEXPECTED;
        // Two partitions with 3 and 2 slices have offsets 0 and 3. Numbers 0, 2, 4 go to places 0,
        // 1, 2 and numbers 1, 3 to places 3, 4: slice 3 gives 3 / 2 + offset[1] = 1 + 3 = 4. In
        // the other modes divisor 1 and offset 0 keep the number.
        position = slice->iSliceIdx / divisor + offset[slice->iSliceIdx % divisor];
        // The place replaces the number, so in size-limited mode a second run over the same
        // picture would shuffle the slices.
        slice->iSliceIdx = position;
        ++placed;
      }
      // Numbering that points outside the list or twice at one place is refused.
      if (position >= layer->iMaxSliceNum || layer->ppSliceInLayer[position] != nullptr) return ENC_RETURN_UNEXPECTED;
      layer->ppSliceInLayer[position] = slice;
    }
  }
  // The free records fill the list to its end only if iMaxSliceNum equals the summed capacity of
  // the buffers, so the list must have been extended after a buffer grew.
  if (placed != coded || free_position != layer->iMaxSliceNum) return ENC_RETURN_UNEXPECTED;
  for (int32_t i = 0; i < coded; ++i) {
    if (layer->ppSliceInLayer[i] == nullptr || layer->ppSliceInLayer[i]->iSliceIdx != i) return ENC_RETURN_UNEXPECTED;
  }
  return ENC_RETURN_SUCCESS;
}

int32_t FrameBsRealloc(sWelsEncCtx* context, SWelsFrameBsInfo* frame, SLayerBsInfo* layer, int32_t slice_count) {
  SWelsEncoderOutput* out = context->pOut;
  CMemoryAlign* memory = context->pMemAlign;
  const int32_t prefix = context->pSvcParam->bPrefixNalAddingCtrl ? 1 : 0;
  // Adds room for each slice to bring one unit per spatial layer and perhaps a prefix unit: 35
  // slices, 2 layers, prefix units and an old capacity of 50 give 35 * 3 + 50 = 155.
  const int32_t capacity = slice_count * (prefix + context->pSvcParam->iSpatialLayerNum) + out->iNalCapacity;
  SNalListEntry* list = static_cast<SNalListEntry*>(
      memory->AllocAlignedZeroed(static_cast<uint32_t>(capacity * sizeof(SNalListEntry)), "pOut->sNalList"));
  if (list == nullptr) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "CWelsH264SVCEncoder::FrameBsRealloc: pNalList is NULL");
    return ENC_RETURN_MEMALLOCERR;
  }
  int32_t* lengths =
      static_cast<int32_t*>(memory->AllocAlignedZeroed(static_cast<uint32_t>(capacity * sizeof(int32_t)), "pOut->pNalLen"));
  if (lengths == nullptr) {
    memory->FreeAligned(list, "pOut->sNalList");
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "CWelsH264SVCEncoder::FrameBsRealloc: pNalLen is NULL");
    return ENC_RETURN_MEMALLOCERR;
  }
  // Both new arrays exist by now, so a failure above has left the output untouched.
  memcpy(list, out->sNalList, sizeof(SNalListEntry) * out->iNalCapacity);
  memcpy(lengths, out->pNalLen, sizeof(int32_t) * out->iNalCapacity);
  memory->FreeAligned(out->sNalList, "pOut->sNalList");
  memory->FreeAligned(out->pNalLen, "pOut->pNalLen");
  out->sNalList = list;
  out->pNalLen = lengths;
  out->iNalCapacity = capacity;

  // The layers' length pointers aimed into the freed array and are rebuilt up to the current
  // layer. Each starts behind the units of those before it: counts 4 and 6 put the third layer at
  // 10. So the earlier counts must be set, and layer must point into frame->sLayerInfo.
  int32_t* next = lengths;
  for (SLayerBsInfo* l = &frame->sLayerInfo[0]; l <= layer; ++l) {
    l->pNalLengthInByte = next;
    next += l->iNalCount;
  }
  return ENC_RETURN_SUCCESS;
}

int32_t SliceLayerInfoUpdate(sWelsEncCtx* context, SWelsFrameBsInfo* frame, SLayerBsInfo* layer, int32_t slice_mode) {
  SDqLayer* dq = context->pCurDqLayer;
  const int32_t buffers = ThreadBufferCount(context);
  const int32_t total = CapacitySum(dq, buffers);
  // Threads may have grown their buffers while coding. ReOrderSliceInLayer fills exactly
  // iMaxSliceNum entries, so the arrays and that number are brought up first.
  if (dq->iMaxSliceNum < total) {
    if (ExtendLayerBuffer(context, dq->iMaxSliceNum, total) != ENC_RETURN_SUCCESS) return ENC_RETURN_MEMALLOCERR;
    dq->iMaxSliceNum = total;
  }
  const int32_t ret = ReOrderSliceInLayer(context, slice_mode, context->iSliceThreadCount);
  if (ret != ENC_RETURN_SUCCESS) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "CWelsH264SVCEncoder::SliceLayerInfoUpdate: ReOrderSliceInLayer failed");
    return ret;
  }
  int32_t nals = 0;
  for (int32_t i = 0; i < dq->sSliceEncCtx.iSliceTotal; ++i) {
    const SSlice* slice = dq->ppSliceInLayer[i];
    // A slice that wrote no bytes adds no units, whatever its iNalIndex says.
    if (slice->sSliceBs.uiBsPos > 0) nals += slice->sSliceBs.iNalIndex;
  }
  // Set before the capacity test, whose sum over the frame's layers includes this one.
  layer->iNalCount = nals;
  int32_t frame_nals = 0;
  for (const SLayerBsInfo& l : frame->sLayerInfo) frame_nals += l.iNalCount;
  if (frame_nals > context->pOut->iNalCapacity) return FrameBsRealloc(context, frame, layer, dq->iMaxSliceNum);
  return ENC_RETURN_SUCCESS;
}

}  // namespace wels
