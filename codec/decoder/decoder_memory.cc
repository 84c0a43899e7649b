/*
 * Sets up, resizes and tears down what a decoder context holds: defaults, its own parameter copy,
 * kernel tables, the picture buffer and the per-macroblock arrays. SetDecoderDefaults has to run
 * before the open, which picks kernels by the CPU features stored there. For a picture size,
 * SyncPictureResolutionExt first sizes the picture buffer through WelsRequestMem, then the arrays
 * through InitialDqLayersContext. Pictures are kept where only their number changes and remade
 * where the size does. CloseDecoder gives the memory back through the context's allocator.
 */
#include "codec/decoder/decoder_memory.h"

#include <string.h>

#include "codec/common/block_copy.h"
#include "codec/common/cpu_features.h"
#include "codec/decoder/bitstream_buffer.h"
#include "codec/decoder/intra_pred.h"
#include "codec/decoder/mb_neighbours.h"
#include "codec/decoder/picture.h"
#include "codec/decoder/ref_list.h"

namespace wels {

namespace {

constexpr int32_t kMaxConcealmentMethod = ERROR_CON_SLICE_MV_COPY_CROSS_IDR_FREEZE_RES_CHANGE;
constexpr int32_t kPicturesWithoutSps = 18;

// Makes the record and a queue of null entries; the caller puts the pictures in. On failure
// nothing stays allocated.
PPicBuff NewPicBuff(CMemoryAlign* memory, int32_t capacity) {
  PPicBuff buf = static_cast<PPicBuff>(memory->AllocAlignedZeroed(sizeof(PicBuff), "PPicBuff"));
  if (buf == nullptr) return nullptr;
  buf->ppPic = static_cast<PPicture*>(memory->AllocAlignedZeroed(capacity * sizeof(PPicture), "PPicture*"));
  if (buf->ppPic == nullptr) {
    memory->FreeAligned(buf, "PPicBuff");
    return nullptr;
  }
  buf->iCapacity = capacity;
  return buf;
}

// Frees the queue and the record (tagged as the buffer in use, or as the
// old buffer a resize replaced); with_pictures destroys what it holds.
void FreePicBuff(PPicBuff* buf, CMemoryAlign* memory, bool with_pictures, bool replaced = false) {
  if (*buf == nullptr) return;
  if (with_pictures) {
    // Walks the full capacity, so a queue that was only partly filled passes its null entries to
    // DestroyPicture as well.
    for (int32_t i = 0; i < (*buf)->iCapacity; ++i) DestroyPicture((*buf)->ppPic[i], memory);
  }
  memory->FreeAligned((*buf)->ppPic, replaced ? "pPicOldBuf->queue" : "pPicBuf->queue");
  memory->FreeAligned(*buf, replaced ? "pPicOldBuf" : "pPicBuf");
  *buf = nullptr;
}

// Fills entries [from, to) with new pictures; false when one cannot be made.
bool CreatePictures(PWelsDecoderContext ctx, PPicBuff buf, int32_t from, int32_t to, int32_t width, int32_t height) {
  // Stops at the first failure and leaves the pictures already made in the queue, so the caller
  // must free the buffer together with its pictures.
  for (int32_t i = from; i < to; ++i) {
    buf->ppPic[i] = CreatePicture(ctx, width, height);
    if (buf->ppPic[i] == nullptr) return false;
  }
  return true;
}

// Same size, another picture count: keeps the pictures that stay (and the
// last decoded one, concealment's source) with their content. 0, 1 or 4.
int32_t ResizePicBuff(PWelsDecoderContext ctx, int32_t count, int32_t width, int32_t height) {
  PPicBuff old = ctx->pPicBuf[0];
  const int32_t capacity = old->iCapacity;
  WelsLogPrint(&ctx->sLogCtx, WELS_LOG_INFO,
               "WelsRequestMem(): memory re-alloc for no resolution change (size = %d * %d), ref list size change "
               "from %d to %d",
               width, height, capacity, count);
  if (capacity < 1) return 4;
  PPicBuff buf = NewPicBuff(ctx->pAllocator, count);
  if (buf == nullptr) return 1;
  if (capacity < count) {
    // The new pictures are made before the old pointers are copied in. If one fails, freeing the
    // new buffer destroys only new pictures, and the old buffer stays whole and in use.
    if (!CreatePictures(ctx, buf, capacity, count, width, height)) {
      FreePicBuff(&buf, ctx->pAllocator, true);
      return 1;
    }
    memcpy(buf->ppPic, old->ppPic, capacity * sizeof(PPicture));
    buf->iCurrentIdx = old->iCurrentIdx;
  } else {
    // last == capacity means that the last decoded picture is not in the queue.
    int32_t last = capacity;
    for (int32_t i = 0; i < capacity; ++i) {
      if (old->ppPic[i] != nullptr && old->ppPic[i] == ctx->pLastDecodedPicture) last = i;
    }
    int32_t first_dropped = count;
    // The last decoded picture lies beyond the new end, so it moves to the front and the first
    // count - 1 others follow. With capacity 6, count 4 and last 5, the new queue holds old
    // entries 5, 0, 1, 2, and first_dropped is 3.
    if (last < capacity && last >= count) {
      buf->ppPic[0] = old->ppPic[last];
      memcpy(buf->ppPic + 1, old->ppPic, (count - 1) * sizeof(PPicture));
      buf->iCurrentIdx = 0;
      first_dropped = count - 1;
    } else {
      memcpy(buf->ppPic, old->ppPic, count * sizeof(PPicture));
      // Here the picture keeps its index, as the first count entries are copied in order; without
      // one the index restarts at 0.
      buf->iCurrentIdx = last < count ? last : 0;
    }
    for (int32_t i = first_dropped; i < capacity; ++i) {
      // Destroys what was not carried over, except the picture moved to the front. In the example
      // above, entries 3 and 4 go and 5 is skipped; destroying it would leave entry 0 of the new
      // queue dangling.
      if (i != last) DestroyPicture(old->ppPic[i], ctx->pAllocator);
    }
  }
  // The kept pictures hold their samples but lose their reference marks, matching the reference
  // lists that WelsRequestMem has just reset.
  for (int32_t i = 0; i < count; ++i) {
    PPicture pic = buf->ppPic[i];
    pic->bUsedAsRef = pic->bIsLongRef = false;
    pic->bAvailable = true;
    pic->bComplete = false;
  }
  // Frees only the queue and record, since the pictures now belong to the new buffer or are
  // destroyed. This clears the local pointer, not the context's, which the next line replaces.
  FreePicBuff(&old, ctx->pAllocator, false, true);
  ctx->pPicBuf[0] = buf;
  return 0;
}

// A new size: every picture made anew. 0 or 1.
int32_t RemakePicBuff(PWelsDecoderContext ctx, int32_t count, int32_t width, int32_t height) {
  if (ctx->bBuffersMade) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_INFO,
                 "WelsRequestMem(): memory re-alloc for resolution change, size change from %d * %d to %d * %d, ref "
                 "list size change from %d to %d",
                 ctx->iBufWidth, ctx->iBufHeight, width, height,
                 ctx->pPicBuf[0] != nullptr ? ctx->pPicBuf[0]->iCapacity : 0, count);
  } else {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_INFO, "WelsRequestMem(): memory alloc size = %d * %d, ref list size = %d",
                 width, height, count);
  }
  // The old pictures go before the new ones are made, so both sets are never held at once. After a
  // failure pPicBuf[0] is therefore null, which WelsRequestMem tests so that the next call makes
  // the buffer anew.
  FreePicBuff(&ctx->pPicBuf[0], ctx->pAllocator, true);
  FreePicBuff(&ctx->pPicBuf[1], ctx->pAllocator, true);
  // It pointed at one of the pictures just destroyed.
  ctx->pLastDecodedPicture = nullptr;
  PPicBuff buf = NewPicBuff(ctx->pAllocator, count);
  if (buf == nullptr) return 1;
  if (!CreatePictures(ctx, buf, 0, count, width, height)) {
    FreePicBuff(&buf, ctx->pAllocator, true);
    return 1;
  }
  ctx->pPicBuf[0] = buf;
  return 0;
}

// T is the element for one macroblock, which may itself be an array: for pMv it is int16_t[16][2],
// 64 bytes, so 3600 macroblocks take 230400 bytes. A false result ends the ForEachMbArray chain.
template <typename T>
bool AllocMbArray(PWelsDecoderContext ctx, T** array, int32_t mb_count, const char* tag) {
  *array = static_cast<T*>(ctx->pAllocator->AllocAlignedZeroed(mb_count * sizeof(T), tag));
  return *array != nullptr;
}

template <typename T>
void FreeMbArray(PWelsDecoderContext ctx, T** array, const char* tag) {
  ctx->pAllocator->FreeAligned(*array, tag);
  *array = nullptr;
}

}  // namespace

// Sets single fields and does not clear the whole context. It writes null over the picture buffer
// pointers without freeing them, so it must not be run on a context that still owns pictures.
void SetDecoderDefaults(PWelsDecoderContext ctx, WelsTrace* trace) {
  ctx->sLogCtx = *trace->log_context();
  ctx->pReserved = nullptr;
  ctx->bBuffersMade = false;
  int32_t cores = 1;
  ctx->uiCpuFeatures = WelsCpuFeatureDetect(&cores);
  ctx->bAccessUnitReady = false;
  ctx->bCabacCtxCacheBuilt = false;
  ctx->iBufWidth = ctx->iBufHeight = 0;
  ctx->iLastOutputWidth = ctx->iLastOutputHeight = 0;
  ctx->sOutputCrop = SCropWindow{0, 0, 0, 0, 2};
  // Frozen until SelectConcealmentCopiers meets a method that does not freeze output.
  ctx->bOutputFrozen = true;
  ctx->iFrameNum = ctx->iLastRefFrameNum = -1;
  ctx->iErrorCode = 0;
  ctx->pDec = nullptr;
  ResetRefLists(ctx);
  ctx->pFmo = nullptr;
  ctx->iActiveFmoNum = 0;
  ctx->pPicBuf[0] = ctx->pPicBuf[1] = nullptr;
  ctx->bAvcBased = true;
  ctx->pLastDecodedPicture = nullptr;
  ctx->sDecoderStatistics.iAvgLumaQp = -1;
  ctx->sDecoderStatistics.iStatisticsLogInterval = 1000;
  ctx->bScaledDequantBuilt = false;
  ctx->iSpsMissingLogSkips = ctx->iPpsMissingLogSkips = 0;
  SParameterSetStore& sets = ctx->sParamSets;
  sets.sPpsErrorIgnored = sets.sSpsErrorIgnored = sets.sSubsetSpsErrorIgnored = SErrorIgnored{-1, 0};
  ctx->iVclNalRefIdc = -1;
  ctx->pSliceStage = DefaultSliceStage();
}

void SelectConcealmentCopiers(PWelsDecoderContext ctx) {
  const int32_t method = ctx->pParam->eErrorConMethod;
  WelsInitConcealmentCopyFuncs(&ctx->sCopyFunc, ctx->uiCpuFeatures, method);
  // This only ever clears the flag; for the other methods it keeps the value it had.
  if (method == ERROR_CON_SLICE_COPY || method == ERROR_CON_SLICE_COPY_CROSS_IDR ||
      method == ERROR_CON_SLICE_MV_COPY_CROSS_IDR) {
    ctx->bOutputFrozen = false;
  }
}

// The context's pParam must already point at a record to copy into. Corrections are made to that
// copy, so the caller's parameters stay as given.
int32_t ApplyDecodingParam(PWelsDecoderContext ctx, const SDecodingParam* param) {
  if (ctx == nullptr || ctx->pParam == nullptr || param == nullptr) return 4;
  *ctx->pParam = *param;
  SDecodingParam& own = *ctx->pParam;
  if (own.eErrorConMethod > kMaxConcealmentMethod) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING,
                 "eErrorConMethod (%d) not in range: (%d - %d). Set as default value: (%d).", own.eErrorConMethod,
                 ERROR_CON_DISABLE, kMaxConcealmentMethod, kMaxConcealmentMethod);
    own.eErrorConMethod = kMaxConcealmentMethod;
  }
  // Comes after the range correction, which could otherwise put a method back, and before the
  // copiers are selected from the final method.
  if (own.bParseOnly) own.eErrorConMethod = ERROR_CON_DISABLE;
  SelectConcealmentCopiers(ctx);
  ctx->eVideoType = own.sVideoProperty.eVideoBsType != 0 ? 1 : 0;
  WelsLogPrint(&ctx->sLogCtx, WELS_LOG_INFO, "eVideoType: %d", ctx->eVideoType);
  return 0;
}

// The kernel tables are filled before static memory is requested; the starting flags below are set
// only once that has succeeded.
int32_t WelsOpenDecoder(PWelsDecoderContext ctx, WelsTrace* trace) {
  const uint32_t cpu = ctx->uiCpuFeatures;
  WelsInitExpandPictureFuncs(&ctx->sExpandPicFunc, cpu);
  InitBlockFuncs(ctx, cpu);
  InitPredTables(ctx, cpu);
  WelsInitDeblockFuncs(&ctx->sDeblockingFunc, cpu);
  InitBlockMotionDiffersFunc(&ctx->pBlockMotionDiffers, cpu);
  const int32_t result = WelsInitStaticMemory(ctx);
  if (result != 0) {
    ctx->iErrorCode |= DecodeStatusOutOfMemory;
    WelsLogPrint(trace->log_context(), WELS_LOG_ERROR, "WelsInitStaticMemory() failed in WelsOpenDecoder().");
    return result;
  }
  ctx->bParamSetsLost = true;
  ctx->bNewSequence = true;
  ctx->bTraceFrameErrors = true;
  ctx->bFrameFinished = true;
  ctx->iIgnoredErrorPackets = 0;
  return 0;
}

int32_t InitDecoderContext(PWelsDecoderContext ctx, WelsTrace* trace) {
  if (ctx == nullptr) return 3;
  return WelsOpenDecoder(ctx, trace);
}

void CloseDecoder(PWelsDecoderContext ctx) {
  ReleaseDqLayersContext(ctx);
  ReleaseSliceGroupMaps(ctx->sFmoList, kMaxPpsCount, &ctx->iActiveFmoNum, ctx->pAllocator);
  // The reference lists point at pictures in the buffer, so they are emptied before the pictures
  // are destroyed.
  ResetRefLists(ctx);
  FreePicBuff(&ctx->pPicBuf[0], ctx->pAllocator, true);
  FreePicBuff(&ctx->pPicBuf[1], ctx->pAllocator, true);
  ctx->pLastDecodedPicture = nullptr;
  ctx->pDec = nullptr;
  ctx->bOutputFrozen = true;
  ctx->bBuffersMade = false;
  ctx->pAllocator->FreeAligned(ctx->pCabacDecEngine, "pCtx->pCabacDecEngine");
  ctx->pCabacDecEngine = nullptr;
  ctx->iBufWidth = ctx->iBufHeight = 0;
  ctx->iLastOutputWidth = ctx->iLastOutputHeight = 0;
  ReleaseStaticMemory(ctx);
  ctx->bParamSetsLost = false;
  ctx->bNewSequence = false;
  ctx->bTraceFrameErrors = false;
}

// Both a new size and a new reference count end up here. An unchanged request returns early with
// the reference lists untouched; every other valid request empties them, since their pictures may
// be destroyed or lose their marks.
int32_t WelsRequestMem(PWelsDecoderContext ctx, int32_t mb_width, int32_t mb_height, bool* realloc) {
  *realloc = false;
  const int32_t width = mb_width * 16;
  const int32_t height = mb_height * 16;
  if (mb_width <= 0 || mb_height <= 0) return 4;
  int32_t count = kPicturesWithoutSps;
  // Two pictures more than the SPS's reference frames, and at least 2: 4 reference frames give 6
  // pictures.
  if (ctx->pSps != nullptr) count = ctx->pSps->iNumRefFrames + 2 > 2 ? ctx->pSps->iNumRefFrames + 2 : 2;
  ctx->iPictureCount = count;
  const bool same_size = ctx->bBuffersMade && width == ctx->iBufWidth && height == ctx->iBufHeight &&
                         ctx->pPicBuf[0] != nullptr;
  if (same_size && ctx->pPicBuf[0]->iCapacity == count) return 0;
  ResetRefLists(ctx);
  const int32_t result =
      same_size ? ResizePicBuff(ctx, count, width, height) : RemakePicBuff(ctx, count, width, height);
  if (result != 0) return result;
  ctx->iBufWidth = width;
  ctx->iBufHeight = height;
  ctx->bBuffersMade = true;
  ctx->pDec = nullptr;
  if (ctx->pCabacDecEngine == nullptr) {
    ctx->pCabacDecEngine = static_cast<SCabacDecEngine*>(
        ctx->pAllocator->AllocAlignedZeroed(sizeof(SCabacDecEngine), "pCtx->pCabacDecEngine"));
    if (ctx->pCabacDecEngine == nullptr) return 1;
  }
  *realloc = true;
  return 0;
}

// The layer arrays are attempted only when the picture buffer was obtained. A failure of either
// step sets the out-of-memory bit in iErrorCode and returns that step's code.
int32_t SyncPictureResolutionExt(PWelsDecoderContext ctx, int32_t mb_width, int32_t mb_height) {
  bool realloc = false;
  int32_t result = WelsRequestMem(ctx, mb_width, mb_height, &realloc);
  if (result != 0) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR,
                 "SyncPictureResolutionExt()::WelsRequestMem--buffer allocated failure.");
    ctx->iErrorCode |= DecodeStatusOutOfMemory;
    return result;
  }
  result = InitialDqLayersContext(ctx, mb_width * 16, mb_height * 16);
  if (result != 0) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR,
                 "SyncPictureResolutionExt()::InitialDqLayersContext--buffer allocated failure.");
    ctx->iErrorCode |= DecodeStatusOutOfMemory;
  }
  if (realloc) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_INFO, "SyncPictureResolutionExt(), overall memory usage: %llu bytes",
                 static_cast<unsigned long long>(ctx->pAllocator->GetMemoryUsage()) + sizeof(SDecoderContext));
  }
  return result;
}

int32_t InitialDqLayersContext(PWelsDecoderContext ctx, int32_t width, int32_t height) {
  if (ctx == nullptr || width <= 0 || height <= 0) return 4;
  // Rounds up to whole macroblocks: a height of 1080 gives 1095 >> 4 = 68. This is updated even
  // when the memory is kept, as the picture in use may be smaller than the arrays.
  ctx->sMb.iMbWidth = (width + 15) >> 4;
  ctx->sMb.iMbHeight = (height + 15) >> 4;
  // Both dimensions must fit, not just the product: after 1280x720, a request for 640x1280 makes
  // new arrays although it has fewer macroblocks.
  if (ctx->bLayerMemReady && ctx->iLayerMemWidth >= width && ctx->iLayerMemHeight >= height) return 0;
  ReleaseDqLayersContext(ctx);
  // The layer record is made first because ReleaseDqLayersContext takes it as the sign that there
  // are arrays to free.
  ctx->pDqLayer = static_cast<PDqLayer>(ctx->pAllocator->AllocAlignedZeroed(sizeof(DqLayer), "PDqLayer"));
  if (ctx->pDqLayer == nullptr) return 1;
  const int32_t mb_count = ctx->sMb.iMbWidth * ctx->sMb.iMbHeight;
  const bool made = ForEachMbArray(
      &ctx->sMb, [&](auto** array, const char* tag) { return AllocMbArray(ctx, array, mb_count, tag); });
  if (!made) return 1;  // the next release frees what was made
  // The arrays start zeroed, and 0 would not read as undecoded; -1 does.
  for (int32_t i = 0; i < mb_count; ++i) ctx->sMb.pSliceIdc[i] = -1;
  ctx->bLayerMemReady = true;
  ctx->iLayerMemWidth = width;
  ctx->iLayerMemHeight = height;
  return 0;
}

void ReleaseDqLayersContext(PWelsDecoderContext ctx) {
  if (ctx->pDqLayer != nullptr) {
    // The callback returns true for each array because ForEachMbArray stops at the first false,
    // which would leave the rest allocated.
    ForEachMbArray(&ctx->sMb, [&](auto** array, const char* tag) {
      FreeMbArray(ctx, array, tag);
      return true;
    });
    ctx->pAllocator->FreeAligned(ctx->pDqLayer, "pDq");
    ctx->pDqLayer = nullptr;
  }
  // With the sizes and flag cleared, the next InitialDqLayersContext cannot take the early return
  // and use freed arrays.
  ctx->iLayerMemWidth = ctx->iLayerMemHeight = 0;
  ctx->bLayerMemReady = false;
}

}  // namespace wels
