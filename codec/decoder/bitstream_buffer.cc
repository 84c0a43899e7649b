/*
 * Allocates, grows and frees the decoder's stream buffers and lays out the maps that tell which
 * slice group a macroblock belongs to. WelsInitStaticMemory needs ctx->pAllocator and ctx->pParam
 * in place; CheckAccessUnitSize later enlarges the buffers through ExpandBsBuffer when an input is
 * too big for them. In parse-only mode sRawData and sSavedData share the one size in
 * iRawBufferSize. The slice-group functions work on SFmo records apart from the context:
 * FmoParamUpdate builds or keeps a map, SliceGroupOfMb and NextMbInSliceGroup read it, and
 * ReleaseSliceGroupMaps frees it.
 */
#include "codec/decoder/bitstream_buffer.h"

#include <string.h>

#include <algorithm>

namespace wels {

namespace {

constexpr int32_t kInitialNalUnitCount = 32;
constexpr int32_t kMaxSliceGroups = 8;

// A stream buffer of size bytes with its zeroed tail room; false when none.
bool MakeStreamBuffer(SBitstreamBuffer* buf, int32_t size, CMemoryAlign* memory, const char* tag) {
  uint8_t* head = static_cast<uint8_t*>(memory->AllocAligned(size + kRawBufferTailRoom, tag));
  if (head == nullptr) return false;
  // pLimit stops short of this tail, so a unit written right up to the limit still has zeros
  // behind it.
  memset(head + size, 0, kRawBufferTailRoom);
  buf->pHead = buf->pStart = buf->pCur = head;
  buf->pLimit = head + size;
  return true;
}

void FreeStreamBuffer(SBitstreamBuffer* buf, CMemoryAlign* memory, const char* tag) {
  memory->FreeAligned(buf->pHead, tag);
  *buf = SBitstreamBuffer{};
}

// Moves a reader whose bytes lie in [old_head, old_head + size) along with
// its buffer.
void MoveReader(SBitStringAux* bs, const uint8_t* old_head, int32_t size, const uint8_t* new_head) {
  // Growth may run over the same list for two buffers, so a reader that points into another block
  // must be left alone.
  if (bs->pStartBuf < old_head || bs->pStartBuf >= old_head + size) return;
  const ptrdiff_t shift = new_head - old_head;
  bs->pStartBuf += shift;
  bs->pEndBuf += shift;
  bs->pCurBuf += shift;
}

// Grows one stream buffer to size, its content and positions kept; false
// when the new block cannot be had.
bool GrowStreamBuffer(PWelsDecoderContext ctx, SBitstreamBuffer* buf, int32_t size, const char* tag) {
  SBitstreamBuffer grown;
  if (!MakeStreamBuffer(&grown, size, ctx->pAllocator, tag)) return false;
  const NalUnitList* list = ctx->pAccessUnitList;
  // The old block must still be alive here, since readers are matched by their address in it and
  // its bytes are copied next. Its size is taken from ctx->iRawBufferSize, so ExpandBsBuffer may
  // update that only after both buffers have grown.
  for (uint32_t i = 0; i < list->uiHandedOut; ++i) {
    MoveReader(&list->ppUnits[i]->sSliceBitsRead, buf->pHead, ctx->iRawBufferSize, grown.pHead);
  }
  memcpy(grown.pHead, buf->pHead, ctx->iRawBufferSize);
  grown.pStart = grown.pHead + (buf->pStart - buf->pHead);
  grown.pCur = grown.pHead + (buf->pCur - buf->pHead);
  ctx->pAllocator->FreeAligned(buf->pHead, tag);
  *buf = grown;
  return true;
}

// Fills a fresh map with one group number per macroblock. Map types 2 to 6 give 1 and higher ones
// kFmoMapTypeUnsupported.
int32_t BuildSliceGroupMap(SFmo* fmo, const SPps* pps, int32_t mb_width, int32_t mb_height, CMemoryAlign* memory) {
  if (fmo == nullptr || pps == nullptr || memory == nullptr) return 4;
  const int32_t mb_count = mb_width * mb_height;
  if (mb_count <= 0) return 4;
  memory->FreeAligned(fmo->pMbAllocMap, "_fmo->pMbAllocMap");
  fmo->pMbAllocMap = static_cast<uint8_t*>(memory->AllocAlignedZeroed(mb_count, "_fmo->pMbAllocMap"));
  // Zeroed before the allocation is checked, so that after a failure SliceGroupOfMb answers -1 and
  // FmoParamUpdate sees the map as stale.
  fmo->iMbCount = 0;
  if (fmo->pMbAllocMap == nullptr) return 1;
  fmo->iMbCount = mb_count;
  const int32_t groups = static_cast<int32_t>(pps->uiNumSliceGroups);
  const int32_t type = static_cast<int32_t>(pps->uiSliceGroupMapType);
  if (groups < 2) {
    fmo->iGroupCount = 1;
    return 0;
  }
  // The map is made anew, so it is always laid out: a new picture size with
  // the same type and group count must not leave it all group 0.
  if (type == 1) {
    // Each row shifts the pattern by half the group count. With 4 groups row 0 runs 0 1 2 3 and
    // row 1, offset by 1 * 4 / 2 = 2, runs 2 3 0 1.
    for (int32_t i = 0; i < mb_count; ++i) {
      fmo->pMbAllocMap[i] = static_cast<uint8_t>(((i % mb_width) + ((i / mb_width) * groups) / 2) % groups);
    }
  } else if (type == 0) {
    if (groups > kMaxSliceGroups || mb_width == 0) return 4;
    for (int32_t g = 0; g < groups; ++g) {
      if (pps->uiRunLength[g] == 0) return 4;  // a round must fill something
    }
    int32_t i = 0;
    // With run lengths 3 and 2 the map reads 0 0 0 1 1 0 0 0 1 1. The inner bound on i cuts the
    // last run off at the picture's end.
    for (int32_t group = 0; i < mb_count; group = (group + 1) % groups) {
      for (uint32_t run = 0; run < pps->uiRunLength[group] && i < mb_count; ++run) {
        fmo->pMbAllocMap[i++] = static_cast<uint8_t>(group);
      }
    }
  } else if (type <= 6) {
    return 1;
  } else {
    return kFmoMapTypeUnsupported;
  }
  fmo->iGroupCount = groups;
  fmo->iMapType = type;
  return 0;
}

}  // namespace

int32_t WelsInitStaticMemory(PWelsDecoderContext ctx) {
  if (ctx == nullptr) return 3;
  CMemoryAlign* memory = ctx->pAllocator;
  // Any failure from here on returns at once and leaves what was already allocated attached to the
  // context.
  if (CreateNalUnitList(&ctx->pAccessUnitList, kInitialNalUnitCount, memory) != 0) return 1;
  ctx->iRawBufferSize = kInitialRawBufferBytes;
  if (!MakeStreamBuffer(&ctx->sRawData, ctx->iRawBufferSize, memory, "pCtx->sRawData.pHead")) return 1;
  if (ctx->pParam->bParseOnly) {
    ctx->pParserBsInfo =
        static_cast<SParserBsInfo*>(memory->AllocAlignedZeroed(sizeof(SParserBsInfo), "pCtx->pParserBsInfo"));
    if (ctx->pParserBsInfo == nullptr) return 1;
    ctx->pParserBsInfo->pDstBuff = static_cast<unsigned char*>(
        memory->AllocAlignedZeroed(kMaxAccessUnitBytes, "pCtx->pParserBsInfo->pDstBuff"));
    if (ctx->pParserBsInfo->pDstBuff == nullptr) return 1;
    if (!MakeStreamBuffer(&ctx->sSavedData, ctx->iRawBufferSize, memory, "pCtx->sSavedData.pHead")) return 1;
    ctx->pParserBsInfo->pNalLenInByte = static_cast<int*>(memory->AllocAlignedZeroed(
        kInitialParserNalCount * sizeof(int), "pCtx->pParserBsInfo->pNalLenInByte"));
    if (ctx->pParserBsInfo->pNalLenInByte == nullptr) return 1;
    ctx->iMaxNalNum = kInitialParserNalCount;
  }
  ctx->uiTargetLayerId = 255;
  ctx->bEndOfStream = false;
  return 0;
}

// The parse-only branch depends on pParam->bParseOnly, so the parameter record has to go last, and
// the two arrays go before the pParserBsInfo that points to them.
void ReleaseStaticMemory(PWelsDecoderContext ctx) {
  CMemoryAlign* memory = ctx->pAllocator;
  DestroyNalUnitList(&ctx->pAccessUnitList, memory);
  FreeStreamBuffer(&ctx->sRawData, memory, "pCtx->sRawData->pHead");
  if (ctx->pParam != nullptr && ctx->pParam->bParseOnly) {
    FreeStreamBuffer(&ctx->sSavedData, memory, "pCtx->sSavedData->pHead");
    if (ctx->pParserBsInfo != nullptr) {
      memory->FreeAligned(ctx->pParserBsInfo->pNalLenInByte, "pCtx->pParserBsInfo->pNalLenInByte");
      memory->FreeAligned(ctx->pParserBsInfo->pDstBuff, "pCtx->pParserBsInfo->pDstBuff");
      memory->FreeAligned(ctx->pParserBsInfo, "pCtx->pParserBsInfo");
      ctx->pParserBsInfo = nullptr;
    }
    ctx->iMaxNalNum = 0;
  }
  memory->FreeAligned(ctx->pParam, "pCtx->pParam");
  ctx->pParam = nullptr;
}

int32_t CheckAccessUnitSize(PWelsDecoderContext ctx, int32_t input_len) {
  if (input_len > kMaxAccessUnitBytes) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "Max AU size exceeded. Allowed size = %d, current size = %d",
                 kMaxAccessUnitBytes, input_len);
    ctx->iErrorCode |= DecodeStatusBitstreamError;
    return 2;
  }
  // The buffer must hold three inputs. At the initial 3145728 bytes an input of 1048576 still
  // fits, while 1048577 makes it grow.
  if (input_len > ctx->iRawBufferSize / 3 && ExpandBsBuffer(ctx, input_len) != 0) return 1;
  return 0;
}

// Enlarges the raw buffer and, in parse-only mode, the saved one to the larger of three inputs and
// a capped doubling. From 3145728 bytes, an input of 1048577 wants 3145731 but gets the doubled
// 6291456; an input of 7077888 gets its own 21233664.
int32_t ExpandBsBuffer(PWelsDecoderContext ctx, int32_t input_len) {
  if (ctx == nullptr) return 3;
  const int64_t wanted = 3 * static_cast<int64_t>(input_len);
  // Doubling alone would take a buffer grown by steps past three of the
  // largest access units, which is all it ever has to hold.
  const int64_t doubled = std::min<int64_t>(2 * static_cast<int64_t>(ctx->iRawBufferSize), kMaxRawBufferBytes);
  const int32_t size = static_cast<int32_t>(std::max(wanted, doubled));
  if (!GrowStreamBuffer(ctx, &ctx->sRawData, size, "pCtx->sRawData.pHead")) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "ExpandBsBuffer() Failed for malloc pNewBsBuff (%d)", size);
    ctx->iErrorCode |= DecodeStatusOutOfMemory;
    return 1;
  }
  if (ctx->pParam->bParseOnly && !GrowStreamBuffer(ctx, &ctx->sSavedData, size, "pCtx->sSavedData.pHead")) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR, "ExpandBsBuffer() Failed for malloc pNewSavedBsBuff (%d)", size);
    ctx->iErrorCode |= DecodeStatusOutOfMemory;
    // The raw buffer has grown already: its size must stay the one both share.
    return 1;
  }
  ctx->iRawBufferSize = size;
  return 0;
}

int32_t GrowNalLengthArray(PWelsDecoderContext ctx, int32_t wanted) {
  if (ctx->pParserBsInfo == nullptr || ctx->pParserBsInfo->pNalLenInByte == nullptr) return 2;
  if (wanted >= kMaxParserNalCount) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "Current nal num (%d) exceededs %d.", wanted,
                 kMaxParserNalCount - 2);
    ctx->iErrorCode |= DecodeStatusOutOfMemory;
    return 1;
  }
  // Wanted 131 gives 262 entries; from 18433 on the capacity is the cap of 36866.
  const int32_t capacity = 2 * wanted < kMaxParserNalCount ? 2 * wanted : kMaxParserNalCount;
  int* lengths = static_cast<int*>(
      ctx->pAllocator->AllocAlignedZeroed(capacity * sizeof(int), "pCtx->pParserBsInfo->pNalLenInByte"));
  if (lengths == nullptr) {
    ctx->iErrorCode |= DecodeStatusOutOfMemory;
    return 1;
  }
  // All iMaxNalNum old entries are copied, so wanted must be large enough that capacity does not
  // fall below that count. Up to this point a failure leaves the old array in use.
  memcpy(lengths, ctx->pParserBsInfo->pNalLenInByte, ctx->iMaxNalNum * sizeof(int));
  ctx->pAllocator->FreeAligned(ctx->pParserBsInfo->pNalLenInByte, "pCtx->pParserBsInfo->pNalLenInByte");
  ctx->pParserBsInfo->pNalLenInByte = lengths;
  ctx->iMaxNalNum = capacity;
  return 0;
}

// Rebuilds the map only when the slot is not active yet or the picture size, map type or group
// count differs. active_count counts slots rather than builds: bActive lets a slot raise it once,
// and a failed first build does not raise it.
int32_t FmoParamUpdate(SFmo* fmo, const SSps* sps, const SPps* pps, int32_t* active_count, CMemoryAlign* memory) {
  if (fmo == nullptr || sps == nullptr || pps == nullptr) return 4;
  const int32_t mb_count = static_cast<int32_t>(sps->iMbWidth * sps->iMbHeight);
  const bool stale = !fmo->bActive || fmo->iMbCount != mb_count ||
                     fmo->iMapType != static_cast<int32_t>(pps->uiSliceGroupMapType) ||
                     fmo->iGroupCount != static_cast<int32_t>(pps->uiNumSliceGroups);
  if (!stale) return 0;
  const int32_t result = BuildSliceGroupMap(fmo, pps, sps->iMbWidth, sps->iMbHeight, memory);
  if (result == 0 && !fmo->bActive && *active_count < kMaxPpsCount) {
    ++*active_count;
    fmo->bActive = true;
  }
  return result;
}

void ReleaseSliceGroupMaps(SFmo* fmo, int32_t count, int32_t* active_count, CMemoryAlign* memory) {
  if (*active_count <= 0 || *active_count > kMaxPpsCount) return;
  int32_t released = 0;
  // Ends early once as many active slots have been freed as were counted; inactive ones are passed
  // over.
  for (int32_t i = 0; i < count && released < *active_count; ++i) {
    if (!fmo[i].bActive) continue;
    memory->FreeAligned(fmo[i].pMbAllocMap, "pIter->pMbAllocMap");
    fmo[i] = SFmo{nullptr, 0, 0, -1, false};
    ++released;
  }
  *active_count = 0;
}

int32_t SliceGroupOfMb(const SFmo* fmo, int32_t mb) {
  if (fmo == nullptr || fmo->pMbAllocMap == nullptr || mb < 0 || mb >= fmo->iMbCount) return -1;
  return fmo->pMbAllocMap[mb];
}

int32_t NextMbInSliceGroup(const SFmo* fmo, int32_t mb) {
  // A negative group covers both a missing map and an mb outside it, so the scan below starts from
  // a valid index.
  const int32_t group = SliceGroupOfMb(fmo, mb);
  if (group < 0) return -1;
  for (int32_t next = mb + 1; next < fmo->iMbCount; ++next) {
    if (fmo->pMbAllocMap[next] == group) return next;
  }
  return -1;
}

}  // namespace wels
