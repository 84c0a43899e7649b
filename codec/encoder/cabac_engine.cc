/*
 * Turns a slice's bins into bytes by interval arithmetic: context bins narrow uiRange, and a bin
 * that takes the upper part of the interval raises uiLow. Range doublings pile up in iRenormCnt
 * and reach uiLow through ApplyPending before the next addition to it, so runs of probable symbols
 * leave the 64-bit register alone. Shift empties the register six bytes at a time, and Align
 * settles the carry before those bytes go out. A slice needs CabacEngineReset and
 * CabacLoadContexts, in either order, then its bins, then CabacFinishSlice.
 */
#include "codec/encoder/cabac_engine.h"

#include <string.h>

#include "codec/common/h264_tables.h"

namespace wels {
namespace {

constexpr int32_t kStandardContexts = 460;
constexpr int32_t kRegisterTop = 63;  // the carry bit; valid bits end at 62

// Doublings that bring an rLPS to 256 or more, by rLPS >> 3.
struct SRenormTable {
  uint8_t uiShift[32];
};
constexpr SRenormTable MakeRenormTable() {
  SRenormTable table = {};
  for (int i = 0; i < 32; ++i) {
    // Bucket 0 counts from 6, which like 7 needs six doublings (6 << 6 is 384); in the others 8 *
    // i and 8 * i + 7 need equally many.
    int value = i == 0 ? 6 : 8 * i;
    int shift = 0;
    while (value < 256) {
      value <<= 1;
      ++shift;
    }
    table.uiShift[i] = static_cast<uint8_t>(shift);
  }
  return table;
}
constexpr SRenormTable kRenorm = MakeRenormTable();

// Adds one to the bytes already written, from the last one back while a
// byte wraps; never before the buffer's start.
void PropagateCarry(SCabacEncEngine* engine) {
  // Saving the engine does not copy the buffer's bytes, so a carry made while measuring could not
  // be undone.
  if (engine->bEstimation) return;
  for (uint8_t* p = engine->pBufCur; p > engine->pBufStart;) {
    --p;
    if (++*p != 0) return;
  }
}

void PutByte(SCabacEncEngine* engine, uint8_t byte) {
  if (engine->pBufCur >= engine->pBufEnd) {
    engine->bOverflow = true;
    return;
  }
  *engine->pBufCur++ = byte;
}

// Moves the register so that its top valid bit is bit 62 and hands a carry
// in bit 63 to the written bytes.
void Align(SCabacEncEngine* engine) {
  engine->uiLow <<= kRegisterTop - engine->iLowBitCnt;
  if (engine->uiLow >> kRegisterTop) PropagateCarry(engine);
  engine->uiLow &= ~(uint64_t{1} << kRegisterTop);
}

// Applies n doublings to the low register, writing six bytes whenever the
// register would pass 63 bits.
void Shift(SCabacEncEngine* engine, int32_t n) {
  // Loops because a long run of probable bins can leave more doublings pending than one emptied
  // register, with 15 bits kept, has room for.
  while (engine->iLowBitCnt + n > kRegisterTop) {
    n -= kRegisterTop - engine->iLowBitCnt;
    Align(engine);
    for (int32_t i = 0; i < 6; ++i) PutByte(engine, static_cast<uint8_t>(engine->uiLow >> (55 - 8 * i)));
    engine->uiLow &= 0x7FFF;
    engine->iLowBitCnt = 15;
  }
  engine->uiLow <<= n;
  engine->iLowBitCnt += n;
}

void ApplyPending(SCabacEncEngine* engine, int32_t extra) {
  Shift(engine, engine->iRenormCnt + extra);
  engine->iRenormCnt = 0;
}

}  // namespace

uint8_t CabacInitState(int32_t m, int32_t n, int32_t qp) {
  int32_t pre = ((m * qp) >> 4) + n;
  if (pre <= 0) return 124;
  if (pre > 126) pre = 126;
  return static_cast<uint8_t>(pre <= 63 ? 2 * (63 - pre) : 2 * (pre - 64) + 1);
}

void CabacBuildInitTable(SCabacInitTable* table) {
  for (int32_t model = 0; model < kCabacModels; ++model) {
    for (int32_t qp = 0; qp < 52; ++qp) {
      for (int32_t ctx = 0; ctx < kCabacContextCount; ++ctx) {
        const bool standard = ctx < kStandardContexts;
        const int32_t m = standard ? g_kiCabacInitMn[ctx][2 * model] : 0;
        const int32_t n = standard ? g_kiCabacInitMn[ctx][2 * model + 1] : 0;
        table->uiStates[model][qp][ctx] = CabacInitState(m, n, qp);
      }
    }
  }
}

const SCabacInitTable& CabacSharedInitTable() {
  static SCabacInitTable table;
  // The initialiser of a function-local static runs once even when threads race here, so callers
  // see the table complete.
  static const bool built = (CabacBuildInitTable(&table), true);
  (void)built;
  return table;
}

void CabacLoadContexts(const SCabacInitTable* table, SCabacEncEngine* engine, bool intra_slice, int32_t cabac_init_idc,
                       int32_t qp) {
  const int32_t model = intra_slice ? 0 : cabac_init_idc + 1;
  memcpy(engine->uiStates, table->uiStates[model][qp < 0 ? 0 : qp > 51 ? 51 : qp], kCabacContextCount);
  engine->bEstimation = false;
}

void CabacEngineReset(SCabacEncEngine* engine, uint8_t* start, uint8_t* end) {
  engine->uiLow = 0;
  engine->iLowBitCnt = 9;
  engine->iRenormCnt = 0;
  engine->uiRange = 510;
  engine->pBufStart = start;
  engine->pBufEnd = end;
  engine->pBufCur = start;
  engine->bEstimation = false;
  engine->bOverflow = false;
}

void CabacCodeLps(SCabacEncEngine* engine, int32_t ctx) {
  const uint8_t state = engine->uiStates[ctx];
  const int32_t p_state = state >> 1;
  const uint32_t lps = g_kuiCabacRangeLps[p_state][(engine->uiRange >> 6) & 3];
  ApplyPending(engine, 0);
  // The less probable symbol owns the top lps of the range, so low moves past the rest, measured
  // before the range shrinks.
  engine->uiLow += engine->uiRange - lps;
  engine->uiStates[ctx] = static_cast<uint8_t>(2 * g_kuiCabacTransIdx[p_state][0] + ((state & 1) ^ (p_state == 0)));
  const int32_t shift = kRenorm.uiShift[lps >> 3];
  engine->uiRange = lps << shift;
  // Assigned, not added: ApplyPending has just emptied the count.
  engine->iRenormCnt = shift;
}

void CabacCodeDecision(SCabacEncEngine* engine, int32_t ctx, uint32_t bin) {
  const uint8_t state = engine->uiStates[ctx];
  if (bin != (state & 1u)) {
    CabacCodeLps(engine, ctx);
    return;
  }
  const int32_t p_state = state >> 1;
  engine->uiRange -= g_kuiCabacRangeLps[p_state][(engine->uiRange >> 6) & 3];
  engine->uiStates[ctx] = static_cast<uint8_t>(2 * g_kuiCabacTransIdx[p_state][1] + (state & 1));
  // One doubling is enough, as the LPS part leaves at least 128; low keeps its value here, so the
  // doubling may wait.
  if (engine->uiRange < 256) {
    engine->uiRange <<= 1;
    ++engine->iRenormCnt;
  }
}

void CabacCodeBypass(SCabacEncEngine* engine, uint32_t bin) {
  ApplyPending(engine, 1);
  if (bin) engine->uiLow += engine->uiRange;
}

void CabacCodeTerminateBin(SCabacEncEngine* engine, uint32_t bin) {
  engine->uiRange -= 2;
  if (bin == 0) {
    if (engine->uiRange < 256) {
      engine->uiRange <<= 1;
      ++engine->iRenormCnt;
    }
    return;
  }
  ApplyPending(engine, 0);
  engine->uiLow += engine->uiRange;
  // The interval of this bin is 2 wide and seven doublings make it 256; they are applied at once
  // so that the stop bit can go into bit 7.
  engine->uiRange = 256;
  Shift(engine, 7);
  engine->uiLow |= 0x80;
}

// A 1 bin takes 2^k off the value and raises k; a 0 ends them and the rest follows in k bits. With
// k = 0, value 5 gives 1, 1, 0, 1, 0.
void CabacCodeUegkSuffix(SCabacEncEngine* engine, int32_t k, uint32_t value) {
  while (value >= (1u << k)) {
    CabacCodeBypass(engine, 1);
    value -= 1u << k;
    ++k;
  }
  CabacCodeBypass(engine, 0);
  while (k-- > 0) CabacCodeBypass(engine, (value >> k) & 1);
}

void CabacFinishSlice(SCabacEncEngine* engine) {
  CabacCodeTerminateBin(engine, 1);
  const int32_t bits = engine->iLowBitCnt;
  // Align leaves iLowBitCnt as it was, so the engine must be reset before it codes again.
  Align(engine);
  if (bits < 8) return;
  // The seven bits below the stop bit are zero and need no byte of their own: 16 valid bits give 2
  // bytes, and so do 23.
  const int32_t bytes = (bits - 8) / 8 + 1;
  for (int32_t i = 0; i < bytes; ++i) PutByte(engine, static_cast<uint8_t>(engine->uiLow >> (55 - 8 * i)));
}

void CabacSaveEngine(SCabacEncEngine* engine) { engine->sSaved = *static_cast<SCabacEngineState*>(engine); }

void CabacRestoreEngine(SCabacEncEngine* engine) { *static_cast<SCabacEngineState*>(engine) = engine->sSaved; }

}  // namespace wels
