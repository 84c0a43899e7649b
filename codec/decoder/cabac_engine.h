#ifndef CODEC_DECODER_CABAC_ENGINE_H_
#define CODEC_DECODER_CABAC_ENGINE_H_

// The decoder's CABAC arithmetic decoder: context variables, their per-slice
// initialisation, the decision, bypass and terminate bins over a 64-bit
// look-ahead window, and the binarisations the syntax elements share.
// Every operation returns 0 or a result code and writes its value through
// the last parameter; the first error ends the operation.

#include <stdint.h>
#include <string.h>

#include "codec/common/h264_tables.h"
#include "codec/decoder/bit_reader.h"

namespace wels {

struct SDecoderContext;

// One context variable: probability state 0..63 and the most probable bin.
struct SCabacCtx {
  uint8_t uiState;
  uint8_t uiMps;
};

// ctxIdx 0..459 of the standard's frame coding, 460..480 the screen-content
// residual contexts.
constexpr int32_t kCabacCtxCount = 481;
// The I set, then cabac_init_idc 0, 1, 2.
constexpr int32_t kCabacInitSets = 4;
constexpr int32_t kCabacQpCount = 52;

// The range and the offset register sit at bits 54..62 of their words, so
// that a decision compares them as they are; the offset's look-ahead bits
// follow it, then a marker 1 bit, then zeros. The window is refilled once the
// marker has moved into the word's upper half (its low 32 bits are zero).
constexpr int32_t kCabacRegisterShift = 54;

struct SCabacDecEngine {
  uint64_t uiRange;   // 256..510 between operations, at kCabacRegisterShift
  uint64_t uiOffset;  // the 9-bit offset register, its look-ahead bits and the marker
  const uint8_t* pBufStart;
  const uint8_t* pBufCur;  // next byte not yet in the window
  const uint8_t* pBufEnd;
};

// The look-ahead bits after the offset register: negative only after a
// refill that found no byte.
inline int32_t CabacBitsLeft(const SCabacDecEngine* engine) {
  const int32_t marker = engine->uiOffset == 0 ? 64 : __builtin_ctzll(engine->uiOffset);
  return kCabacRegisterShift - 1 - marker;
}
// The range, 256..510.
inline uint32_t CabacRange(const SCabacDecEngine* engine) {
  return static_cast<uint32_t>(engine->uiRange >> kCabacRegisterShift);
}
// The offset register followed by its CabacBitsLeft look-ahead bits.
inline uint64_t CabacOffsetWindow(const SCabacDecEngine* engine) {
  const int32_t bits = CabacBitsLeft(engine);
  return bits < 0 ? engine->uiOffset >> kCabacRegisterShift : engine->uiOffset >> (kCabacRegisterShift - bits);
}

// Results of the engine.
constexpr int32_t ERR_CABAC_NO_SLICE_DATA = 2;
constexpr int32_t ERR_CABAC_READ_PAST_END = 0x7271E;
constexpr int32_t ERR_CABAC_EG_PREFIX_TOO_LONG = 0x7271F;

// Fills the context cache of every set and slice QP once.
void CabacBuildCtxCache(SDecoderContext* ctx);
// Loads the slice's contexts: the I set for I slices (ctx->eSliceType),
// else the set of cabac_init_idc; slice_qp in 0..51.
void CabacInitSliceCtx(SDecoderContext* ctx, int32_t cabac_init_idc, int32_t slice_qp);

// Starts at the first byte boundary at or after the reader's next bit:
// 0, or 2 when fewer than two bytes of slice data remain (nothing changes).
int32_t CabacEngineFromBs(SCabacDecEngine* engine, PBitStringAux bs);
// Gives the reader the byte after the last bit the engine used; the reader
// is left unprimed (whole bytes are read from its current pointer).
void CabacEngineToBs(SCabacDecEngine* engine, PBitStringAux bs);

// The slow paths of the bins below: the window takes up to four more bytes;
// when none is left, 0x7271E if the register lacks the bit a bypass bin is
// about to read or, after a renormalisation, one it has already taken in.
int32_t CabacRefill(SCabacDecEngine* engine);
int32_t CabacRefillAfterRenorm(SCabacDecEngine* engine);

// The decision's tables in one, so that a bin needs one base address: the
// LPS range at the registers' place by 4 x state + the range's bits 6..8
// (4..7: bit 8 is always set), the shift that renormalises it by the same
// index, the next state after an MPS by state, and the whole context after
// an LPS by state and most probable bin.
struct SCabacStateTable {
  uint64_t uiLpsRange[4 * 64 + 4];
  uint8_t uiLpsShift[4 * 64 + 4];
  uint8_t uiMpsNext[64];
  SCabacCtx sLpsNext[64][2];
};
constexpr SCabacStateTable CabacStateTable() {
  SCabacStateTable table{};
  for (int32_t state = 0; state < 64; ++state) {
    for (int32_t q = 0; q < 4; ++q) {
      const int32_t lps = g_kuiCabacRangeLps[state][q];
      int32_t shift = 0;
      while ((lps << shift) < 256) ++shift;
      table.uiLpsRange[4 * state + 4 + q] = static_cast<uint64_t>(lps) << kCabacRegisterShift;
      table.uiLpsShift[4 * state + 4 + q] = static_cast<uint8_t>(shift);
    }
    table.uiMpsNext[state] = g_kuiCabacTransIdx[state][1];
    for (int32_t mps = 0; mps < 2; ++mps) {
      // An LPS at state 0 flips the most probable bin.
      table.sLpsNext[state][mps] = {g_kuiCabacTransIdx[state][0], static_cast<uint8_t>(mps ^ (state == 0))};
    }
  }
  return table;
}
inline constexpr SCabacStateTable kCabacStates = CabacStateTable();

// The bins are inline: a residual block reads dozens of them. The
// renormalisation shifts both registers at once, no loop per bit, and the
// bits taken in need no count: the marker moves with them. The cores work on
// the engine's two registers wherever they live and say when the window
// needs a refill.
inline bool CabacDecisionCore(uint64_t& range_reg, uint64_t& offset, SCabacCtx* ctx, uint32_t* bin) {
  const uint64_t state = ctx->uiState;
  const uint32_t mps = ctx->uiMps;
  const uint64_t index = 4 * state + (range_reg >> 60);
  const uint64_t lps = kCabacStates.uiLpsRange[index];
  const uint64_t range = range_reg - lps;
  if (offset < range) {
    *bin = mps;
    ctx->uiState = kCabacStates.uiMpsNext[state];
    // At most one bit, shifted in without a branch: whether one is due
    // follows the data, which defeats prediction.
    const uint32_t shift = static_cast<uint32_t>(range >> 62) ^ 1;  // range < 256, as it is above 127
    range_reg = range << shift;
    offset <<= shift;
  } else {
    *bin = mps ^ 1;
    offset -= range;
    *ctx = kCabacStates.sLpsNext[state][mps];
    const int32_t shift = kCabacStates.uiLpsShift[index];
    range_reg = lps << shift;
    offset <<= shift;
  }
  return static_cast<uint32_t>(offset) == 0;
}

// The bypass bin once the window holds a bit.
inline void CabacBypassCore(uint64_t range, uint64_t& offset, uint32_t* bin) {
  offset <<= 1;
  const bool one = offset >= range;
  *bin = one;
  offset -= one ? range : 0;
}

inline int32_t CabacDecodeDecision(SCabacDecEngine* engine, SCabacCtx* ctx, uint32_t* bin) {
  return CabacDecisionCore(engine->uiRange, engine->uiOffset, ctx, bin) ? CabacRefillAfterRenorm(engine) : 0;
}

inline int32_t CabacDecodeBypass(SCabacDecEngine* engine, uint32_t* bin) {
  if (static_cast<uint32_t>(engine->uiOffset) == 0) {
    const int32_t ret = CabacRefill(engine);
    if (ret != 0) return ret;
  }
  CabacBypassCore(engine->uiRange, engine->uiOffset, bin);
  return 0;
}

// The engine's registers and read position held in locals for a run of
// bins (a residual block's) and stored back when it ends: the context
// updates are byte stores, which may alias anything, so an engine behind a
// pointer is reloaded and stored around every bin. The refill is inline
// too, so that a run makes no call and keeps its own values in registers;
// all of them always inline, since one left out of line takes the object's
// address, and the whole run then keeps it in memory.
class CabacLocalRegisters {
 public:
  explicit CabacLocalRegisters(SCabacDecEngine* engine)
      : engine_(engine),
        range_(engine->uiRange),
        offset_(engine->uiOffset),
        cur_(engine->pBufCur),
        end_(engine->pBufEnd) {}
  ~CabacLocalRegisters() {
    engine_->uiRange = range_;
    engine_->uiOffset = offset_;
    engine_->pBufCur = cur_;
  }
  CabacLocalRegisters(const CabacLocalRegisters&) = delete;
  CabacLocalRegisters& operator=(const CabacLocalRegisters&) = delete;

  __attribute__((always_inline)) int32_t Decision(SCabacCtx* ctx, uint32_t* bin) {
    return CabacDecisionCore(range_, offset_, ctx, bin) ? Refill(0) : 0;
  }
  __attribute__((always_inline)) int32_t Bypass(uint32_t* bin) {
    if (static_cast<uint32_t>(offset_) == 0) {
      const int32_t ret = Refill(1);
      if (ret != 0) return ret;
    }
    CabacBypassCore(range_, offset_, bin);
    return 0;
  }
  // CabacRefill (needed 1) and CabacRefillAfterRenorm (needed 0) on the
  // locals, once the marker is at bit 32 or above: the bytes go in at the
  // marker, a new marker after them.
  __attribute__((always_inline)) int32_t Refill(int32_t needed) {
    const intptr_t available = end_ - cur_;
    const int32_t marker = offset_ == 0 ? 64 : __builtin_ctzll(offset_);
    if (available <= 0) {
      return kCabacRegisterShift - 1 - marker < needed ? ERR_CABAC_READ_PAST_END : 0;
    }
    int32_t bits = 32;
    uint64_t value = 0;
    if (available >= 4) {
      uint32_t word = 0;
      memcpy(&word, cur_, 4);
      value = __builtin_bswap32(word);
      cur_ += 4;
    } else {
      bits = static_cast<int32_t>(8 * available);
      for (intptr_t i = 0; i < available; ++i) value = (value << 8) | cur_[i];
      cur_ += available;
    }
    // The bits below the marker are zero: the marker bit becomes the
    // bytes' first bit.
    offset_ ^= (((value << 1) | 1) ^ (uint64_t{1} << bits)) << (marker - bits);
    return 0;
  }

 private:
  SCabacDecEngine* const engine_;
  uint64_t range_;
  uint64_t offset_;
  const uint8_t* cur_;
  const uint8_t* const end_;
};

// The k-th order Exp-Golomb suffix on a run's registers, all bins bypass; a
// prefix raising k to 16 is refused. The helpers on a run's registers are
// always inline, as its bins are.
__attribute__((always_inline)) inline int32_t CabacExpGolombBypassOn(CabacLocalRegisters& engine, int32_t k,
                                                                     uint32_t* value) {
  uint32_t sum = 0, bin = 1;
  for (;;) {
    const int32_t ret = engine.Bypass(&bin);
    if (ret != 0) return ret;
    if (bin == 0) break;
    sum += 1u << k;
    if (++k == 16) return ERR_CABAC_EG_PREFIX_TOO_LONG;
  }
  uint32_t bits = 0;
  while (k-- > 0) {
    const int32_t ret = engine.Bypass(&bin);
    if (ret != 0) return ret;
    bits = (bits << 1) | bin;
  }
  *value = sum + bits;
  return 0;
}

// A truncated-unary tail with an Exp-Golomb suffix on a run's registers:
// up to `prefix_bins` bins, bin i on ctx + min(i, last_step), the first 0
// ending it with the count of ones; all ones go on with the k-th order
// suffix, which adds to prefix_bins.
__attribute__((always_inline)) inline int32_t CabacUnaryTailOn(CabacLocalRegisters& engine, SCabacCtx* ctx,
                                                               uint32_t prefix_bins, uint32_t last_step, int32_t k,
                                                               uint32_t* value) {
  uint32_t ones = 0, bin = 0;
  do {
    const int32_t ret = engine.Decision(ctx + (ones < last_step ? ones : last_step), &bin);
    if (ret != 0) return ret;
    ones += bin;
  } while (bin != 0 && ones < prefix_bins);
  if (bin == 0) {
    *value = ones;
    return 0;
  }
  uint32_t suffix = 0;
  const int32_t ret = CabacExpGolombBypassOn(engine, k, &suffix);
  if (ret != 0) return ret;
  *value = prefix_bins + suffix;
  return 0;
}

// The bins from binIdx 1 on of coeff_abs_level_minus1 on a run's registers:
// up to 13 bins on ctx, with the zero-order suffix.
__attribute__((always_inline)) inline int32_t CabacLevelTailOn(CabacLocalRegisters& engine, SCabacCtx* ctx,
                                                               uint32_t* value) {
  return CabacUnaryTailOn(engine, ctx, 13, 0, 0, value);
}

// Counts 1 bins up to the first 0 on a run's registers: the first on ctx,
// the others on ctx + step; stops after `limit` 1 bins.
__attribute__((always_inline)) inline int32_t CabacUnaryOn(CabacLocalRegisters& engine, SCabacCtx* ctx, int32_t step,
                                                           uint32_t limit, uint32_t* value) {
  uint32_t bin = 0;
  int32_t ret = engine.Decision(ctx, &bin);
  if (ret != 0) return ret;
  uint32_t ones = 0;
  while (bin != 0) {
    if (++ones >= limit) break;
    ret = engine.Decision(ctx + step, &bin);
    if (ret != 0) return ret;
  }
  *value = ones;
  return 0;
}

// The bins from binIdx 1 on of an mvd prefix on a run's registers: up to 8
// bins on ctx, ctx + 1, ctx + 2, then ctx + 3, with the third-order suffix;
// the magnitude minus one.
__attribute__((always_inline)) inline int32_t CabacMvdTailOn(CabacLocalRegisters& engine, SCabacCtx* ctx,
                                                             uint32_t* value) {
  return CabacUnaryTailOn(engine, ctx, 8, 3, 3, value);
}

// CabacDecodeDecisionAt (a decision on the decoder context's engine with
// its context ctx_idx) is inline beside the context in decoder_context.h.
// The terminate bin, inline: every macroblock ends with one.
inline int32_t CabacDecodeTerminate(SCabacDecEngine* engine, uint32_t* bin) {
  const uint64_t range = engine->uiRange - (uint64_t{2} << kCabacRegisterShift);
  if (engine->uiOffset >= range) {
    *bin = 1;
    return 0;
  }
  *bin = 0;
  if ((range >> (kCabacRegisterShift + 8)) != 0) {
    engine->uiRange = range;
    return 0;
  }
  // range is 254 or 255 here: one bit.
  engine->uiRange = range << 1;
  engine->uiOffset <<= 1;
  return static_cast<uint32_t>(engine->uiOffset) != 0 ? 0 : CabacRefillAfterRenorm(engine);
}

// CabacUnaryOn on the engine in memory. Stopping after `limit` 1 bins
// without reading further, a hostile run costs no more than the largest
// value a caller accepts plus one.
int32_t CabacDecodeUnary(SCabacDecEngine* engine, SCabacCtx* ctx, int32_t step, uint32_t limit, uint32_t* value);
// CabacExpGolombBypassOn on the engine in memory.
int32_t CabacDecodeExpGolombBypass(SCabacDecEngine* engine, int32_t k, uint32_t* value);
// CabacMvdTailOn on the engine in memory.
int32_t CabacDecodeMvdTail(SCabacDecEngine* engine, SCabacCtx* ctx, uint32_t* value);
// CabacLevelTailOn on the engine in memory.
int32_t CabacDecodeLevelTail(SCabacDecEngine* engine, SCabacCtx* ctx, uint32_t* value);
// The level tail of a transform-bypass block on the screen-content contexts
// 466..478 of the decoder context, with the second-order suffix.
int32_t CabacDecodeTsLevelTail(SCabacDecEngine* engine, SDecoderContext* ctx, uint32_t* value);

}  // namespace wels

#endif  // CODEC_DECODER_CABAC_ENGINE_H_
