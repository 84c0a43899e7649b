#include "codec/decoder/mv_pred.h"

#include <string.h>

#include "codec/decoder/bit_reads.h"
#include "codec/decoder/cabac_syntax.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/level_limits.h"

namespace wels {

namespace {

// Sub-macroblock types: type flag, partitions, partition width in blocks.
struct SSubMbInfo {
  uint32_t uiType;
  int32_t iCount;
  int32_t iWidth;
};
constexpr SSubMbInfo kSubMbInfo[4] = {{1, 1, 2}, {2, 2, 2}, {4, 2, 1}, {8, 4, 1}};

int32_t RasterOfCache(int32_t pos) { return 4 * ((pos - 7) / 6) + (pos - 7) % 6; }

// A row of `count` (1, 2 or 4) blocks' 4-byte vectors, two a store.
void FillVectorRow(int16_t (*row)[2], uint32_t vector, int32_t count) {
  const uint64_t two = vector | (uint64_t{vector} << 32);
  if (count == 1) {
    memcpy(row, &vector, 4);
    return;
  }
  memcpy(row, &two, 8);
  if (count == 4) memcpy(row + 2, &two, 8);
}

// A row of `count` (1, 2 or 4) blocks' references, one store.
void FillRefRow(int8_t* row, int8_t ref, int32_t count) {
  const uint32_t four = 0x01010101u * static_cast<uint8_t>(ref);
  if (count == 4) {
    memcpy(row, &four, 4);
  } else if (count == 2) {
    memcpy(row, &four, 2);
  } else {
    *row = ref;
  }
}

// Writes one vector and reference over a rectangle of the cache and the
// macroblock's arrays: `w` x `h` blocks from cache position `pos`, a row a
// step. The arrays' pointers are read once: the reference stores, bytes, may
// alias them.
void StoreMotion(PDqLayer layer, int16_t (*mv_cache)[2], int8_t* ref_cache, int32_t pos, int32_t w, int32_t h,
                 int8_t ref, const int16_t* mv) {
  const int32_t mb = layer->iMbXyIndex;
  int16_t(*const mvs)[2] = layer->pMv[0][mb];
  int8_t* const refs = layer->pRefIndex[0][mb];
  const int32_t first = RasterOfCache(pos);
  uint32_t vector = 0;
  memcpy(&vector, mv, 4);
  for (int32_t y = 0; y < h; ++y) {
    FillVectorRow(mv_cache + pos + 6 * y, vector, w);
    FillVectorRow(mvs + first + 4 * y, vector, w);
    FillRefRow(ref_cache + pos + 6 * y, ref, w);
    FillRefRow(refs + first + 4 * y, ref, w);
  }
}

void StoreRef(PDqLayer layer, int8_t* ref_cache, int32_t pos, int32_t w, int32_t h, int8_t ref) {
  int8_t* const refs = layer->pRefIndex[0][layer->iMbXyIndex];
  const int32_t first = RasterOfCache(pos);
  for (int32_t y = 0; y < h; ++y) {
    FillRefRow(ref_cache + pos + 6 * y, ref, w);
    FillRefRow(refs + first + 4 * y, ref, w);
  }
}

// A reference index read as `value`, validated against list 0. With
// `screen_reference` (screen content under CABAC) the picture being decoded
// is the extra index `count`, and every index of an I slice names it.
int32_t CheckRefIndex(SDecoderContext* ctx, uint32_t value, int32_t count, bool screen_reference, int8_t* ref) {
  if (screen_reference && ctx->pParam->bScreenContentMode &&
      (ctx->eSliceType == kSliceI || value == static_cast<uint32_t>(count))) {
    *ref = static_cast<int8_t>(value);
    return 0;
  }
  if (value >= static_cast<uint32_t>(count) || ctx->pRefList[0][value] == nullptr) {
    ctx->bCurMbRefConcealed = true;
    if (ctx->pParam->eErrorConMethod == ERROR_CON_DISABLE) return ERR_REF_INDEX;
    value = 0;
    ctx->iErrorCode |= DecodeStatusBitstreamError;
  }
  *ref = static_cast<int8_t>(value);
  if (screen_reference) {
    NoteReferenceTrouble(ctx, value);
  } else {
    NoteListReferenceTrouble(ctx, value);
  }
  return 0;
}

// The difference added to the prediction (16-bit wrap), the vertical
// component checked against the level.
void AddMvd(SDecoderContext* ctx, const int16_t* pred, int32_t dx, int32_t dy, int16_t* mv) {
  mv[0] = static_cast<int16_t>(static_cast<uint16_t>(pred[0] + dx));
  mv[1] = static_cast<int16_t>(static_cast<uint16_t>(pred[1] + dy));
  const SLevelLimits* limits = ctx->pCurDqLayer->pSps->pSLevelLimits;
  if (limits != nullptr && (mv[1] < limits->iMinVmv || mv[1] > limits->iMaxVmv)) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "invalid syntax vertical mv %d", mv[1]);
  }
}

int32_t RefusedMotionPred(SDecoderContext* ctx) {
  WelsLogPrint(&ctx->sLogCtx, WELS_LOG_WARNING, "inter parse: iMotionPredFlag = 1 not supported. ");
  return ERR_INTER_LAYER_PRED;
}

// The inter syntax of a CAVLC macroblock.
class CavlcInterReader {
 public:
  CavlcInterReader(SDecoderContext* ctx, PBitStringAux bs) : ctx_(ctx), bs_(bs) {}

  int32_t MotionPredFlag() {
    const SSliceHeaderExt& ext = ctx_->pCurDqLayer->sLayerSlice.sSliceHeaderExt;
    uint32_t flag = ext.bDefaultMotionPredFlag;
    if (ext.bAdaptiveMotionPredFlag) WELS_READ_BITS(bs_, 1, flag);
    return flag ? RefusedMotionPred(ctx_) : 0;
  }

  int32_t SubMbType(uint32_t* type) {
    WELS_READ_UE(bs_, *type);
    return 0;
  }

  // te(v) with range count - 1.
  int32_t RefIndex(const int8_t* /*ref_cache*/, int32_t /*block*/, int32_t count, int8_t* ref) {
    uint32_t value = 0;
    if (count == 2) {
      WELS_READ_BITS(bs_, 1, value);
      value = !value;
    } else if (count > 2) {
      WELS_READ_UE(bs_, value);
    }
    return CheckRefIndex(ctx_, value, count, false, ref);
  }

  // CAVLC knows no copy from the picture being decoded.
  bool BlockCopy(int8_t /*ref*/) const { return false; }

  int32_t Mvd(const int8_t* /*ref_cache*/, int32_t /*block*/, bool /*block_copy*/, int32_t* d) {
    WELS_READ_SE(bs_, d[0]);
    WELS_READ_SE(bs_, d[1]);
    return 0;
  }

  void StoreMvd(int32_t /*pos*/, int32_t /*w*/, int32_t /*h*/, const int32_t* /*d*/) {}

 private:
  SDecoderContext* ctx_;
  PBitStringAux bs_;
};

// The inter syntax of a CABAC macroblock; the differences are kept for the
// contexts of the later partitions and macroblocks.
class CabacInterReader {
 public:
  CabacInterReader(SDecoderContext* ctx, const SMbNeighbours* n, int16_t (*mvd_cache)[2])
      : ctx_(ctx), n_(n), mvd_cache_(mvd_cache) {}

  int32_t MotionPredFlag() {
    const SSliceHeaderExt& ext = ctx_->pCurDqLayer->sLayerSlice.sSliceHeaderExt;
    return ext.bDefaultMotionPredFlag || ext.bAdaptiveMotionPredFlag ? RefusedMotionPred(ctx_) : 0;
  }

  int32_t SubMbType(uint32_t* type) { return CabacParseSubMbTypeP(ctx_, type); }

  int32_t RefIndex(const int8_t* ref_cache, int32_t block, int32_t count, int8_t* ref) {
    int8_t value = 0;
    const int32_t ret = CabacParseRefIdx(ctx_, n_, ref_cache, block, count, &value);
    if (ret != 0) return ret;
    return CheckRefIndex(ctx_, static_cast<uint32_t>(value), count, true, ref);
  }

  bool BlockCopy(int8_t ref) const { return IsBlockCopy(ctx_, ref); }

  int32_t Mvd(const int8_t* ref_cache, int32_t block, bool block_copy, int32_t* d) {
    int16_t v[2] = {0, 0};
    const int32_t ret = CabacParseMvd(ctx_, ref_cache, mvd_cache_, block, block_copy, v);
    if (ret != 0) return ret;
    d[0] = v[0];
    d[1] = v[1];
    return 0;
  }

  void StoreMvd(int32_t pos, int32_t w, int32_t h, const int32_t* d) {
    PDqLayer layer = ctx_->pCurDqLayer;
    int16_t(*const stored)[2] = layer->pMvd[0][layer->iMbXyIndex];
    const int16_t mvd[2] = {static_cast<int16_t>(d[0]), static_cast<int16_t>(d[1])};
    uint32_t vector = 0;
    memcpy(&vector, mvd, 4);
    const int32_t first = RasterOfCache(pos);
    for (int32_t y = 0; y < h; ++y) {
      FillVectorRow(mvd_cache_ + pos + 6 * y, vector, w);
      FillVectorRow(stored + first + 4 * y, vector, w);
    }
  }

 private:
  SDecoderContext* ctx_;
  const SMbNeighbours* n_;
  int16_t (*mvd_cache_)[2];
};

// All partitions of the current P macroblock in syntax order: sub-macroblock
// types, motion prediction flags, reference indexes, vector differences.
template <typename Reader>
int32_t ParseInterInfo(SDecoderContext* ctx, Reader* reader, int16_t (*mv_cache)[2], int8_t* ref_cache) {
  PDqLayer layer = ctx->pCurDqLayer;
  const int32_t mb = layer->iMbXyIndex;
  const int32_t count = layer->sLayerSlice.sSliceHeaderExt.sSliceHeader.uiRefCount[0];
  const uint16_t type = layer->pMbType[mb];
  int32_t ret = 0;
  int16_t pred[2], mv[2];
  int32_t d[2];
  int8_t refs[4] = {0, 0, 0, 0};
  // A partition copying from the picture itself predicts and codes its
  // vector in whole samples.
  const auto copy = [reader](int8_t ref) { return reader->BlockCopy(ref); };
  switch (type) {
    case MB_TYPE_16x16: {
      if ((ret = reader->MotionPredFlag()) != 0) return ret;
      if ((ret = reader->RefIndex(ref_cache, 0, count, &refs[0])) != 0) return ret;
      PredMv(mv_cache, ref_cache, 0, 4, refs[0], pred, copy(refs[0]));
      if ((ret = reader->Mvd(ref_cache, 0, copy(refs[0]), d)) != 0) return ret;
      AddMvd(ctx, pred, d[0], d[1], mv);
      StoreMotion(layer, mv_cache, ref_cache, 7, 4, 4, refs[0], mv);
      reader->StoreMvd(7, 4, 4, d);
      return 0;
    }
    case MB_TYPE_16x8:
    case MB_TYPE_8x16: {
      const bool wide = type == MB_TYPE_16x8;
      const int32_t second = wide ? 8 : 4;
      const int32_t w = wide ? 4 : 2, h = wide ? 2 : 4;
      for (int32_t i = 0; i < 2; ++i) {
        if ((ret = reader->MotionPredFlag()) != 0) return ret;
      }
      for (int32_t i = 0; i < 2; ++i) {
        if ((ret = reader->RefIndex(ref_cache, i * second, count, &refs[i])) != 0) return ret;
        StoreRef(layer, ref_cache, g_kuiCache30ScanIdx[i * second], w, h, refs[i]);
      }
      for (int32_t i = 0; i < 2; ++i) {
        const int32_t block = i * second;
        if (wide) {
          PredMv16x8(mv_cache, ref_cache, block, refs[i], pred, copy(refs[i]));
        } else {
          PredMv8x16(mv_cache, ref_cache, block, refs[i], pred, copy(refs[i]));
        }
        if ((ret = reader->Mvd(ref_cache, block, copy(refs[i]), d)) != 0) return ret;
        AddMvd(ctx, pred, d[0], d[1], mv);
        StoreMotion(layer, mv_cache, ref_cache, g_kuiCache30ScanIdx[block], w, h, refs[i], mv);
        reader->StoreMvd(g_kuiCache30ScanIdx[block], w, h, d);
      }
      return 0;
    }
    case MB_TYPE_8x8:
    case MB_TYPE_8x8_REF0: {
      uint32_t sub[4];
      for (int32_t q = 0; q < 4; ++q) {
        if ((ret = reader->SubMbType(&sub[q])) != 0) return ret;
        if (sub[q] > 3) return ERR_SUB_MB_TYPE;
        layer->pSubMbType[mb][q] = kSubMbInfo[sub[q]].uiType;
        if (sub[q] != 0) layer->pNoSubMbPartSizeLessThan8x8Flag[mb] = false;
      }
      for (int32_t q = 0; q < 4; ++q) {
        if ((ret = reader->MotionPredFlag()) != 0) return ret;
      }
      for (int32_t q = 0; q < 4; ++q) {
        if (type == MB_TYPE_8x8) {
          if ((ret = reader->RefIndex(ref_cache, 4 * q, count, &refs[q])) != 0) return ret;
        } else {
          NoteReferenceTrouble(ctx, 0);
        }
        StoreRef(layer, ref_cache, g_kuiCache30ScanIdx[4 * q], 2, 2, refs[q]);
      }
      // The references stand in the cache for the later references'
      // contexts; but the first blocks of the right sub-macroblocks come
      // later in decoding order: not available as C to the left ones' 4x4 and
      // 8x4 partitions until their vectors are read.
      ref_cache[9] = ref_cache[21] = kRefNotAvailable;
      for (int32_t q = 0; q < 4; ++q) {
        const SSubMbInfo& info = kSubMbInfo[sub[q]];
        const int32_t h = info.iCount == 1 || (info.iWidth == 1 && info.iCount == 2) ? 2 : 1;
        for (int32_t j = 0; j < info.iCount; ++j) {
          const int32_t block = 4 * q + j * (info.iCount == 2 && info.iWidth == 2 ? 2 : 1);
          PredMv(mv_cache, ref_cache, block, info.iWidth, refs[q], pred, copy(refs[q]));
          if ((ret = reader->Mvd(ref_cache, block, copy(refs[q]), d)) != 0) return ret;
          AddMvd(ctx, pred, d[0], d[1], mv);
          StoreMotion(layer, mv_cache, ref_cache, g_kuiCache30ScanIdx[block], info.iWidth, h, refs[q], mv);
          reader->StoreMvd(g_kuiCache30ScanIdx[block], info.iWidth, h, d);
        }
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

void PredMv(const int16_t (*mv_cache)[2], const int8_t* ref_cache, int32_t block, int32_t width, int8_t ref,
            int16_t* mv, bool block_copy) {
  const int32_t i = g_kuiCache30ScanIdx[block];
  const int32_t a = i - 1, b = i - 6;
  int32_t c = i - 6 + width;
  if (ref_cache[c] == kRefNotAvailable) c = i - 7;
  // A block copy's neighbours of another reference stand in as a vector
  // into the coded area up and left.
  static const int16_t kOtherReference[2] = {-64, -64};
  const int16_t* va = block_copy && ref_cache[a] != ref ? kOtherReference : mv_cache[a];
  const int16_t* vb = block_copy && ref_cache[b] != ref ? kOtherReference : mv_cache[b];
  const int16_t* vc = block_copy && ref_cache[c] != ref ? kOtherReference : mv_cache[c];
  if (ref_cache[b] == kRefNotAvailable && ref_cache[c] == kRefNotAvailable && ref_cache[a] >= kRefIntraNeighbour) {
    memcpy(mv, va, 4);
    return;
  }
  const int32_t matches = (ref_cache[a] == ref) + (ref_cache[b] == ref) + (ref_cache[c] == ref);
  if (matches == 1) {
    memcpy(mv, ref_cache[a] == ref ? va : ref_cache[b] == ref ? vb : vc, 4);
    return;
  }
  mv[0] = Median(va[0], vb[0], vc[0]);
  mv[1] = Median(va[1], vb[1], vc[1]);
}

void PredMv16x8(const int16_t (*mv_cache)[2], const int8_t* ref_cache, int32_t block, int8_t ref, int16_t* mv,
                bool block_copy) {
  const int32_t from = block == 0 ? 1 : 18;
  if (ref_cache[from] == ref) {
    memcpy(mv, mv_cache[from], 4);
    return;
  }
  PredMv(mv_cache, ref_cache, block, 4, ref, mv, block_copy);
}

void PredMv8x16(const int16_t (*mv_cache)[2], const int8_t* ref_cache, int32_t block, int8_t ref, int16_t* mv,
                bool block_copy) {
  const int32_t from = block == 0 ? 6 : ref_cache[5] == kRefNotAvailable ? 2 : 5;
  if (ref_cache[from] == ref) {
    memcpy(mv, mv_cache[from], 4);
    return;
  }
  PredMv(mv_cache, ref_cache, block, 2, ref, mv, block_copy);
}

int32_t ParseInterInfoCavlc(SDecoderContext* ctx, int16_t (*mv_cache)[2], int8_t* ref_cache, PBitStringAux bs) {
  CavlcInterReader reader(ctx, bs);
  return ParseInterInfo(ctx, &reader, mv_cache, ref_cache);
}

int32_t ParseInterInfoCabac(SDecoderContext* ctx, const SMbNeighbours* neighbours, int16_t (*mv_cache)[2],
                            int16_t (*mvd_cache)[2], int8_t* ref_cache) {
  CabacInterReader reader(ctx, neighbours, mvd_cache);
  return ParseInterInfo(ctx, &reader, mv_cache, ref_cache);
}

}  // namespace wels
