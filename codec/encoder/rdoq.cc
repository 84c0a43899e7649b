/*
 * Picks the levels of one transform block by weighing distortion against CABAC bits. WelsRdoqBlock
 * keeps a copy of the unquantised values, quantises and scans unless the caller already did, and
 * finds the last non-zero level. A lone first coefficient then goes to RdoqSingleCoefficient,
 * anything else to a trellis kernel from the function table, both fed with context states recoded
 * for the cost tables. No state outlives a call: the tables are constants, and results return
 * through the coefficients and the count.
 */
#include "codec/encoder/rdoq.h"

#include <string.h>

#include "codec/common/h264_tables.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/trellis_body.h"

namespace wels {
namespace {

// The engine keeps 2 x pStateIdx + valMPS; the cost tables index
// 2 x (63 - pStateIdx) + valMPS.
uint8_t StateCode(uint8_t engine_state) { return engine_state ^ 0x7e; }

// Context offsets of the block categories from the first significance,
// last and level contexts (105, 166, 227); the 8x8 block has its own.
constexpr int32_t kSigOffset[6] = {0, 15, 29, 44, 47, 402 - 105};
constexpr int32_t kLastOffset[6] = {0, 15, 29, 44, 47, 417 - 166};
// Offsets are relative to the base context, so category 5 lands on 227 + 199 = 426; 402 and 417
// above work the same way.
constexpr int32_t kLevelOffset[6] = {0, 10, 20, 30, 39, 426 - 227};

struct ScanTables {
  uint8_t zigzag4x4[16];
  uint8_t zigzag8x8[64];
  uint8_t dc[16];  // DC blocks are levels in scan order already
  constexpr ScanTables() : zigzag4x4(), zigzag8x8(), dc() {
    for (int i = 0; i < 16; ++i) {
      zigzag4x4[i] = g_kuiZigzagScan4x4[i][0];
      dc[i] = static_cast<uint8_t>(i);
    }
    // 8x8 blocks are stored column by column: raster y * 8 + x is x * 8 + y.
    for (int i = 0; i < 64; ++i) {
      // Raster 1 (x = 1, y = 0) is stored at 8, and raster 8 at 1.
      const int raster = g_kuiZigzagScan8x8[i][0];
      zigzag8x8[i] = static_cast<uint8_t>((raster % 8) * 8 + raster / 8);
    }
  }
};
constexpr ScanTables kScans;

// Bits of the order-0 exp-Golomb code of v.
uint32_t ExpGolombLength(uint32_t v) {
  // The length stays odd, so bits / 2 is the number of leading zeros: for v = 3 it grows 1, 3, 5
  // and stops because 4 >> 3 is 0.
  uint32_t bits = 1;
  while ((v + 1) >> (bits / 2 + 1)) bits += 2;
  return bits;
}

}  // namespace

uint32_t RdoqLevelCost(int32_t n, uint8_t state_code) {
  static constexpr LevelPrefixCosts kPrefix;
  return n == 0 ? 256u : kPrefix.cost[n + 1][state_code];
}

int32_t RdoqSingleCoefficient(int32_t x, int32_t q, int32_t k, int32_t w, uint32_t lambda, uint32_t flag_cost,
                              uint8_t first_state, uint8_t rest_state) {
  const int64_t magnitude = x < 0 ? -static_cast<int64_t>(x) : x;
  const int32_t m = q < 0 ? -q : q;
  auto distortion = [&](int32_t v) {
    int64_t r = (static_cast<int64_t>(k) * v + 128) >> 8;
    // Rounds to a multiple of 16 with halves going up in signed value: 24 becomes 32 for a
    // positive x, but 16 for a negative one.
    r = (r + 8 - (x < 0 ? 1 : 0)) & ~int64_t{15};
    const int64_t d = magnitude - r;
    return static_cast<uint64_t>(d * d) * static_cast<uint64_t>(w);
  };
  auto cost = [&](int32_t v) {
    if (v == 0) return static_cast<uint64_t>(magnitude * magnitude) * static_cast<uint64_t>(w);
    // n stops at 14, the longest prefix; from v = 15 on, the rest v - 15 is added as whole bits of
    // 256 units each.
    const int32_t n = v - 1 < 14 ? v - 1 : 14;
    uint64_t rate = flag_cost + BinCost(first_state, v >= 2 ? 1 : 0) + RdoqLevelCost(n, rest_state);
    if (v >= 15) rate += 256u * ExpGolombLength(static_cast<uint32_t>(v - 15));
    return distortion(v) + rate * lambda / 16;
  };
  // Equal costs pick the smaller level. q has to be non-zero, or m - 1 is no magnitude;
  // WelsRdoqBlock returns before this for a block that quantised to zero.
  const int32_t chosen = m > 0 && cost(m) < cost(m - 1) ? m : m - 1;
  return x < 0 ? -chosen : chosen;
}

int32_t WelsRdoqBlock(const SEncoderFuncList* funcs, const uint8_t* cabac_states, int16_t* coefficients,
                      const int16_t* ff, const int16_t* mf, const int32_t* dequant, int32_t category, uint32_t lambda,
                      int32_t first, bool quantised, const int16_t* unquantised, int32_t count) {
  const bool block_8x8 = category == kRdoqCategoryLuma8x8;
  const uint8_t* sig = cabac_states + 105 + kSigOffset[category];
  const uint8_t* last = cabac_states + 166 + kLastOffset[category];
  const uint8_t* level = cabac_states + 227 + kLevelOffset[category];

  alignas(32) int16_t original[64];
  alignas(32) int16_t scanned[64];
  if (quantised) {
    memcpy(original, unquantised, sizeof(int16_t) * count);
    memcpy(scanned, coefficients, sizeof(int16_t) * count);
  } else {
    memcpy(original, coefficients, sizeof(int16_t) * count);
    if (block_8x8) {
      // The two quantisers differ: the 8x8 one takes mf before ff and reports an empty block
      // itself, while the 4x4 one takes ff first and needs the separate count.
      if (funcs->sQuantFuncs.pfQuant8x8(coefficients, mf, ff) == 0) return 0;
      funcs->sScanFuncs.pfScan8x8(scanned, coefficients);
    } else {
      funcs->sQuantFuncs.pfQuant4x4(coefficients, ff, mf);
      if (funcs->sQuantFuncs.pfGetNoneZeroCount(coefficients) == 0) return 0;
      funcs->sScanFuncs.pfScan4x4(scanned, coefficients);
    }
  }
  const int32_t p = funcs->sQuantFuncs.pfGetLastNonZero[category](scanned + first) + first;

  if (p == 0 && !quantised) {
    // Only the first coefficient: keep it or drop it.
    const uint32_t flags = BinCost(StateCode(sig[0]), 1) + BinCost(StateCode(last[0]), 1);
    const int32_t weight = block_8x8 ? trellis::kWeights.w8x8[0] : trellis::kWeights.w4x4[0];
    // With no level coded yet, CABAC takes level context 1 for the first bin and 5 for the further
    // ones.
    const int32_t chosen = RdoqSingleCoefficient(original[0], coefficients[0], dequant[0], weight, lambda, flags,
                                                 StateCode(level[1]), StateCode(level[5]));
    coefficients[0] = static_cast<int16_t>(chosen);
    return chosen != 0 ? 1 : 0;
  }

  uint8_t sig_states[16], last_states[16], level_states[10];
  for (int32_t i = 0; i < 16; ++i) {
    sig_states[i] = StateCode(sig[i]);
    last_states[i] = StateCode(last[i]);
  }
  for (int32_t i = 0; i < 10; ++i) level_states[i] = StateCode(level[i]);

  int32_t result = 0;
  const STrellisQuantKernels& trellis = funcs->sTrellisFuncs;
  if (quantised) {
    result = trellis.pfTrellisQuantDc(dequant, kScans.dc, lambda, p, original, scanned, coefficients, sig_states,
                                      last_states, level_states, level_states + 8, count - 1);
  } else if (count == 16) {
    result = trellis.pfTrellisQuant4x4(dequant, kScans.zigzag4x4, lambda, p, original, scanned, coefficients,
                                       sig_states, last_states, level_states, level_states + 8, first);
  } else if (count == 64) {
    result = trellis.pfTrellisQuant8x8(dequant, kScans.zigzag8x8, lambda, p, original, scanned, coefficients,
                                       sig_states, last_states, level_states, level_states + 8, 0);
  }
  if (result != 0) return result;
  // Clearing here makes the coefficients agree with the returned 0, whatever the kernel left in
  // them.
  memset(coefficients, 0, sizeof(int16_t) * count);
  return 0;
}

}  // namespace wels
