// The CABAC form of the slice data: its start after the slice header, each
// macroblock through the syntax writer on the slice's arithmetic coder, the
// bit count, the state saved and restored around a macroblock, and the end.

#include <string.h>

#include "codec/encoder/cabac_engine.h"
#include "codec/encoder/cabac_mb_syntax.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/entropy_hooks.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/param_sets.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice.h"

namespace wels {

void CabacSliceStart(sWelsEncCtx* context, SSlice* slice) {
  SBsWriter* bs = slice->pSliceBsa;
  while (bs->iLeftBits % 8 != 0) BsWriteOneBit(bs, 1);  // cabac_alignment_one_bit
  BsFlush(bs);
  const SWelsSliceHeader& header = slice->sSliceHeaderExt.sSliceHeader;
  SCabacEncEngine* engine = &slice->sCabacCtx;
  CabacEngineReset(engine, bs->pCurBuf, bs->pEndBuf);
  CabacLoadContexts(context->pCabacInitTable, engine, header.eSliceType == kSliceTypeI,
                    static_cast<int32_t>(header.iCabacInitIdc), header.pPps->iPicInitQp + header.iSliceQpDelta);
  slice->pPrevCodedMb = nullptr;
}

int32_t WelsWriteMbCabac(sWelsEncCtx* context, SSlice* slice, SMB* mb) {
  const SDqLayer* layer = context->pCurDqLayer;
  const SWelsSvcCodingParam* param = context->pSvcParam;
  const SMB* mbs = layer->sMbDataP;
  const cabac_syntax::Neighbours n = {
      (mb->uiNeighbourFlags & LEFT_MB_POS) ? &mbs[mb->iMbIdx - 1] : nullptr,
      (mb->uiNeighbourFlags & TOP_MB_POS) ? &mbs[mb->iMbIdx - layer->iMbWidth] : nullptr, cabac_syntax::IsIntra(mb)};
  CabacEngineCoder coder(&slice->sCabacCtx);
  cabac_syntax::WriteMb(&coder, slice, mb, n, slice->pPrevCodedMb, param->bTransform8x8Mode, param->iChromaQpOffset);
  slice->pPrevCodedMb = mb;
  // The engine checks every byte it stores; a refused one fails the slice.
  return slice->sCabacCtx.bOverflow ? ENC_RETURN_VLCOVERFLOWFOUND : ENC_RETURN_SUCCESS;
}

int32_t CabacGetBsPosition(SSlice* slice) {
  const SCabacEncEngine& engine = slice->sCabacCtx;
  return static_cast<int32_t>(8 * (engine.pBufCur - engine.pBufStart)) + engine.iLowBitCnt + engine.iRenormCnt - 9;
}

void CabacStashMbStatus(SMbStepBackState* state, SSlice* slice, int32_t value) {
  const SCabacEncEngine& engine = slice->sCabacCtx;
  state->sCabac = engine;
  // A carry adds one to the last byte that is not 0xFF and clears the run
  // of 0xFF after it; nothing before that byte can change.
  uint8_t* run = engine.pBufCur;
  while (run > engine.pBufStart && run[-1] == 0xFF) --run;
  state->pCarryRun = run;
  state->pCarryByte = run > engine.pBufStart ? run - 1 : nullptr;
  state->uiCarryByte = state->pCarryByte != nullptr ? *state->pCarryByte : 0;
  state->iValue = value;
  state->uiLastMbQp = slice->uiLastMbQp;
  state->pPrevCodedMb = slice->pPrevCodedMb;
}

int32_t CabacStashPopMbStatus(SMbStepBackState* state, SSlice* slice) {
  SCabacEncEngine& engine = slice->sCabacCtx;
  static_cast<SCabacEngineState&>(engine) = state->sCabac;
  engine.bOverflow = false;
  memset(state->pCarryRun, 0xFF, static_cast<size_t>(engine.pBufCur - state->pCarryRun));
  if (state->pCarryByte != nullptr) *state->pCarryByte = state->uiCarryByte;
  slice->uiLastMbQp = state->uiLastMbQp;
  slice->pPrevCodedMb = state->pPrevCodedMb;
  return state->iValue;
}

void WriteSliceEndCabac(SSlice* slice) {
  SCabacEncEngine* engine = &slice->sCabacCtx;
  CabacFinishSlice(engine);
  // The bit writer goes on after the flushed bytes, empty.
  SBsWriter* bs = slice->pSliceBsa;
  bs->pCurBuf = engine->pBufCur;
  bs->uiCurBits = 0;
  bs->iLeftBits = 32;
  if (engine->bOverflow) bs->bOverflow = true;
}

}  // namespace wels
