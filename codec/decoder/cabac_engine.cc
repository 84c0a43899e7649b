/*
 * Prepares the context variables, moves the arithmetic decoder onto and off the bit reader's data,
 * and offers the shared binarisations for an engine in memory. CabacInitSliceCtx loads a slice's
 * contexts and CabacEngineFromBs starts the engine; CabacEngineToBs hands the position back. The
 * decode functions hold the registers in a CabacLocalRegisters, whose destructor writes them back
 * to the engine on success and error alike.
 */
#include "codec/decoder/cabac_engine.h"

#include <string.h>

#include "codec/common/h264_tables.h"
#include "codec/decoder/decoder_context.h"

namespace wels {

namespace {

constexpr int32_t kScreenContentLevelCtx = 466;

// The clamp to 1..126 keeps uiState within 0..62. With m 20, n -15 and qp 26 the sum is 32 - 15 =
// 17, which gives uiState 46 and uiMps 0.
void InitCtx(SCabacCtx* out, int32_t m, int32_t n, int32_t qp) {
  int32_t state = ((m * qp) >> 4) + n;
  state = state < 1 ? 1 : (state > 126 ? 126 : state);
  if (state <= 63) {
    out->uiState = static_cast<uint8_t>(63 - state);
    out->uiMps = 0;
  } else {
    out->uiState = static_cast<uint8_t>(state - 64);
    out->uiMps = 1;
  }
}

}  // namespace

int32_t CabacRefill(SCabacDecEngine* engine) {
  CabacLocalRegisters registers(engine);
  return registers.Refill(1);
}

int32_t CabacRefillAfterRenorm(SCabacDecEngine* engine) {
  CabacLocalRegisters registers(engine);
  return registers.Refill(0);
}

void CabacBuildCtxCache(SDecoderContext* ctx) {
  constexpr int32_t kTableRows = sizeof(g_kiCabacInitMn) / sizeof(g_kiCabacInitMn[0]);
  for (int32_t set = 0; set < kCabacInitSets; ++set) {
    for (int32_t qp = 0; qp < kCabacQpCount; ++qp) {
      for (int32_t k = 0; k < kCabacCtxCount; ++k) {
        // Contexts past the table's last row get m = n = 0, which InitCtx turns into state 62 with
        // most probable bin 0.
        const int32_t m = k < kTableRows ? g_kiCabacInitMn[k][2 * set] : 0;
        const int32_t n = k < kTableRows ? g_kiCabacInitMn[k][2 * set + 1] : 0;
        InitCtx(&ctx->sCabacCtxCache[set][qp][k], m, n, qp);
      }
    }
  }
  ctx->bCabacCtxCacheBuilt = true;
}

void CabacInitSliceCtx(SDecoderContext* ctx, int32_t cabac_init_idc, int32_t slice_qp) {
  if (!ctx->bCabacCtxCacheBuilt) CabacBuildCtxCache(ctx);
  const int32_t set = ctx->eSliceType == kSliceI ? 0 : cabac_init_idc + 1;
  memcpy(ctx->sCabacCtx, ctx->sCabacCtxCache[set][slice_qp], sizeof(ctx->sCabacCtx));
}

int32_t CabacEngineFromBs(SCabacDecEngine* engine, PBitStringAux bs) {
  // The reader keeps 16 - iLeftBits unread bits cached before pCurBuf.
  const uint8_t* start = bs->pCurBuf - ((-bs->iLeftBits) >> 3) - 2;
  if (start >= bs->pEndBuf - 1) return ERR_CABAC_NO_SLICE_DATA;
  // Up to three of the five bytes may follow the data: they read as zeros.
  uint64_t window = 0;
  for (int32_t i = 0; i < 5; ++i) window = (window << 8) | (start + i < bs->pEndBuf ? start[i] : 0u);
  // The offset register and 31 look-ahead bits, the marker after them.
  engine->uiOffset = (window << (kCabacRegisterShift + 9 - 40)) | (uint64_t{1} << (kCabacRegisterShift + 9 - 41));
  engine->uiRange = uint64_t{510} << kCabacRegisterShift;
  // May lie up to three bytes past pBufEnd; the refill tests for available <= 0 and takes that as
  // no data left.
  engine->pBufCur = start + 5;
  engine->pBufStart = bs->pStartBuf;
  engine->pBufEnd = bs->pEndBuf;
  bs->iLeftBits = 0;
  return 0;
}

void CabacEngineToBs(SCabacDecEngine* engine, PBitStringAux bs) {
  // Whole unread bytes are given back. Straight after the start 31 look-ahead bits remain, so 3 of
  // the 5 loaded bytes go back and the reader continues at the third.
  engine->pBufCur -= CabacBitsLeft(engine) >> 3;
  bs->pStartBuf = engine->pBufStart;
  bs->pCurBuf = engine->pBufCur;
  bs->uiCurBits = 0;
  bs->iLeftBits = 0;
}

int32_t CabacDecodeUnary(SCabacDecEngine* engine, SCabacCtx* ctx, int32_t step, uint32_t limit, uint32_t* value) {
  CabacLocalRegisters registers(engine);
  return CabacUnaryOn(registers, ctx, step, limit, value);
}

int32_t CabacDecodeExpGolombBypass(SCabacDecEngine* engine, int32_t k, uint32_t* value) {
  CabacLocalRegisters registers(engine);
  return CabacExpGolombBypassOn(registers, k, value);
}

int32_t CabacDecodeMvdTail(SCabacDecEngine* engine, SCabacCtx* ctx, uint32_t* value) {
  CabacLocalRegisters registers(engine);
  return CabacMvdTailOn(registers, ctx, value);
}

int32_t CabacDecodeLevelTail(SCabacDecEngine* engine, SCabacCtx* ctx, uint32_t* value) {
  CabacLocalRegisters registers(engine);
  return CabacLevelTailOn(registers, ctx, value);
}

int32_t CabacDecodeTsLevelTail(SCabacDecEngine* engine, SDecoderContext* ctx, uint32_t* value) {
  CabacLocalRegisters registers(engine);
  // After 13 one bins, suffix bins 0 0 1 give 13 + 1 = 14.
  return CabacUnaryTailOn(registers, &ctx->sCabacCtx[kScreenContentLevelCtx], 13, 12, 2, value);
}

}  // namespace wels
