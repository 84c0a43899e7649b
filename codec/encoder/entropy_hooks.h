#ifndef CODEC_ENCODER_ENTROPY_HOOKS_H_
#define CODEC_ENCODER_ENTROPY_HOOKS_H_

// The entropy coder as slice coding sees it: write one macroblock, count
// the bits written so far, and save and restore the coder's state around a
// macroblock that may not fit (size-limited slices). CAVLC or CABAC,
// chosen once at initialisation; the coefficient run extractor is shared.

#include <stdint.h>

#include "codec/encoder/bs_writer.h"
#include "codec/encoder/cabac_engine.h"
#include "codec/encoder/coefficient_scan.h"

namespace wels {

struct SMB;
struct SSlice;
struct sWelsEncCtx;

// The coder's state before a macroblock.
struct SMbStepBackState {
  uint8_t* pCurBuf;
  uint32_t uiCurBits;
  int32_t iLeftBits;
  int32_t iValue;  // the caller's value (the skip run), handed back by the restore
  uint8_t uiLastMbQp;
  // CABAC: the engine, and the bytes a carry out of the macroblock could
  // change: a run of 0xFF from pCarryRun to the write position and the byte
  // before it (pCarryByte, null at the buffer start).
  SCabacEngineState sCabac;
  uint8_t* pCarryRun;
  uint8_t* pCarryByte;
  uint8_t uiCarryByte;
  const SMB* pPrevCodedMb;
};

// (encoder context, slice, macroblock) -> 0, or 64 when it overflowed the
// buffer or has a level the coder cannot write (retry at a higher QP).
typedef int32_t (*PWriteMbFunc)(sWelsEncCtx* context, SSlice* slice, SMB* mb);
// Bits written so far in the slice.
typedef int32_t (*PGetBsPositionFunc)(SSlice* slice);
typedef void (*PStashMbStatusFunc)(SMbStepBackState* state, SSlice* slice, int32_t value);
// -> the value saved with the state.
typedef int32_t (*PStashPopMbStatusFunc)(SMbStepBackState* state, SSlice* slice);

struct SEntropyHooks {
  PCavlcParamCalFunc pfCavlcParamCal;
  PWriteMbFunc pfWelsSpatialWriteMbSyn;
  PGetBsPositionFunc pfGetBsPosition;
  PStashMbStatusFunc pfStashMBStatus;
  PStashPopMbStatusFunc pfStashPopMBStatus;
};

// Fills the hooks for CAVLC or CABAC.
void WelsInitEntropyHooks(SEntropyHooks* hooks, uint32_t cpu_features, bool cabac);

// The CAVLC forms.
int32_t WelsWriteMbCavlc(sWelsEncCtx* context, SSlice* slice, SMB* mb);
int32_t CavlcGetBsPosition(SSlice* slice);
void CavlcStashMbStatus(SMbStepBackState* state, SSlice* slice, int32_t value);
int32_t CavlcStashPopMbStatus(SMbStepBackState* state, SSlice* slice);

// The end of a CAVLC slice: rbsp_stop_one_bit, zeros to the byte boundary,
// the flush, and one zero byte stored after it without advancing.
void WriteSliceEndCavlc(SSlice* slice);

// The CABAC forms. The slice start follows the slice header: the
// alignment ones, the flush, the engine on the rest of the buffer and the
// contexts of the slice type, cabac_init_idc and slice QP.
void CabacSliceStart(sWelsEncCtx* context, SSlice* slice);
int32_t WelsWriteMbCabac(sWelsEncCtx* context, SSlice* slice, SMB* mb);
int32_t CabacGetBsPosition(SSlice* slice);
void CabacStashMbStatus(SMbStepBackState* state, SSlice* slice, int32_t value);
int32_t CabacStashPopMbStatus(SMbStepBackState* state, SSlice* slice);
// end_of_slice_flag 1 and the flush (with the stop bit); the bit writer
// continues after the last byte.
void WriteSliceEndCabac(SSlice* slice);

}  // namespace wels

#endif  // CODEC_ENCODER_ENTROPY_HOOKS_H_
