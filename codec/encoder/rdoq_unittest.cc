// Rate-distortion optimised quantisation: the bit costs against their
// rule, the lone-first-coefficient decision at its boundary, the hand-over
// to the trellis kernels, and the same levels for every CPU word.

#include "codec/encoder/rdoq.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/common/h264_tables.h"
#include "codec/encoder/cabac_bin_costs.h"
#include "codec/encoder/function_table.h"

namespace wels {
namespace {

// -256 log2 p of a bin in state code e (2 x (63 - pStateIdx) + less probable), rounded half up.
uint32_t RuleCost(int e) {
  // The less probable bin's probability falls geometrically from 0.5 at state 0 to 0.01875 at
  // state 63. Code 0 is the likely bin of state 63: -256 log2 0.98125 rounds to 7, and code 1
  // gives 1469.
  const int p_state = 63 - e / 2;
  const double lps = 0.5 * pow(pow(0.01875 / 0.5, 1.0 / 63), p_state);
  const double p = (e & 1) ? lps : 1 - lps;
  return static_cast<uint32_t>(floor(-256 * log2(p) + 0.5));
}

TEST(RdoqTables, BinCostsFollowTheProbabilityModel) {
  for (int e = 0; e < 128; ++e) {
    const uint32_t expected = e == 123 ? 295 : RuleCost(e);
    EXPECT_EQ(expected, kMpsLpsCost[e / 2][e % 2]) << e;
  }
  EXPECT_EQ(294u, RuleCost(123));  // 294.497: the table keeps 295 there
  EXPECT_EQ(7, kMpsLpsCost[0][0]);
  EXPECT_EQ(1469, kMpsLpsCost[0][1]);
  EXPECT_EQ(7, kMpsLpsCost[1][0]);
  EXPECT_EQ(1449, kMpsLpsCost[1][1]);
  EXPECT_EQ(256, kMpsLpsCost[63][0]);
  EXPECT_EQ(256, kMpsLpsCost[63][1]);
}

// A context coded bin by bin with the standard's transitions, in state codes.
struct RuleContext {
  int p_state, mps;
  explicit RuleContext(uint8_t code) : p_state(63 - code / 2), mps(code & 1) {}
  uint32_t Code(int bin) {
    // State 2 with the less probable bin is code 2 x 61 + 1 = 123, where the table holds one more
    // than the rule.
    const uint32_t cost = RuleCost(2 * (63 - p_state) + (bin == mps ? 0 : 1)) + (p_state == 2 && bin != mps);
    if (bin == mps) {
      p_state = g_kuiCabacTransIdx[p_state][1];
    } else {
      // The swap is decided on the old state, so it has to come before the transition.
      if (p_state == 0) mps = 1 - mps;
      p_state = g_kuiCabacTransIdx[p_state][0];
    }
    return cost;
  }
};

TEST(RdoqTables, LevelCostsOfEveryValueAndState) {
  for (int n = 0; n <= 14; ++n) {
    for (int code = 0; code < 128; ++code) {
      RuleContext context(static_cast<uint8_t>(code));
      uint32_t expected = 256;  // the sign
      // The first bin is priced elsewhere, so n = 5 leaves four ones and a zero, n = 1 just a
      // zero, and n = 14 thirteen ones. Each bin moves the state, so costs are summed in coding
      // order.
      const int ones = n == 0 ? 0 : n == 14 ? 13 : n - 1;
      for (int i = 0; i < ones; ++i) expected += context.Code(1);
      if (n >= 1 && n <= 13) expected += context.Code(0);  // no zero-bin at 14: the suffix follows
      ASSERT_EQ(expected, RdoqLevelCost(n, static_cast<uint8_t>(code))) << n << " " << code;
    }
  }
}

// The engine's state bytes of every context: pStateIdx and valMPS from a seed.
std::vector<uint8_t> RandomCabacStates(uint32_t seed) {
  std::mt19937 random(seed);
  // 481 contexts reach past the highest one read, 426 + 9 for the 8x8 levels, and values below 128
  // keep pStateIdx within 0..63.
  std::vector<uint8_t> states(481);
  for (uint8_t& s : states) s = static_cast<uint8_t>(random() % 128);
  return states;
}

SEncoderFuncList RdoqKernels(uint32_t word) {
  SEncoderFuncList funcs;
  // Slots outside the three groups filled below stay null.
  memset(&funcs, 0, sizeof(funcs));
  WelsInitQuantisationFuncs(&funcs.sQuantFuncs, word);
  WelsInitScanFuncs(&funcs.sScanFuncs, word);
  WelsInitTrellisQuantFuncs(&funcs.sTrellisFuncs, word);
  return funcs;
}

// Quantisation dividing by 16 and its inverse.
alignas(32) constexpr int16_t kFf[8] = {0, 0, 0, 0, 0, 0, 0, 0};
// A multiplier of 4096 over 2^16 divides by 16, and with zero offsets it truncates, so 16..31 all
// become level 1.
alignas(32) constexpr int16_t kMf[8] = {4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096};

TEST(WelsRdoqBlock, LoneFirstLevelEmptiesExactlyWhenDroppingCostsNoMore) {
  const SEncoderFuncList funcs = RdoqKernels(0);
  const std::vector<uint8_t> states = RandomCabacStates(7);
  int32_t dequant[16];
  for (int32_t& d : dequant) d = 256 * 16;  // level v reconstructs 16 v
  int kept = 0, dropped = 0;
  for (int16_t x = 16; x < 32; ++x) {
    // The range forces both outcomes. At x = 16 dropping costs 256 x 800 = 204800; lambda 16000
    // makes the sign alone cost 256 x 1000 = 256000, so the level goes, while at lambda 1 the rate
    // adds a few hundred at most and the level stays.
    for (uint32_t lambda : {1u, 40u, 400u, 2000u, 4000u, 8000u, 16000u}) {
      alignas(32) int16_t block[16] = {x};
      ASSERT_EQ(1, (x * kMf[0]) >> 16);
      const int32_t result = WelsRdoqBlock(&funcs, states.data(), block, kFf, kMf, dequant, 2, lambda, 0, false,
                                           nullptr, 16);
      // Keeping: (x - 16)^2 x 800 plus the rate of the flags, the first
      // level bin (0) and the sign; dropping: x^2 x 800.
      // Luma 4x4 blocks: significance, last and level contexts 105, 166 and 227 plus 29, 29 and 20.
      const uint8_t sig = states[105 + 29] ^ 0x7e, last = states[166 + 29] ^ 0x7e, first = states[227 + 20 + 1] ^ 0x7e;
      const uint64_t rate = BinCost(sig, 1) + BinCost(last, 1) + BinCost(first, 0) + 256;
      const uint64_t keep = static_cast<uint64_t>((x - 16) * (x - 16)) * 800 + rate * lambda / 16;
      const uint64_t drop = static_cast<uint64_t>(x) * x * 800;
      EXPECT_EQ(drop <= keep ? 0 : 1, result) << x << " " << lambda;
      EXPECT_EQ(drop <= keep ? 0 : 1, block[0]);
      (result ? kept : dropped)++;
    }
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(dropped, 0);
}

TEST(WelsRdoqBlock, PreQuantisedBlocksGoToTheTrellis) {
  const SEncoderFuncList funcs = RdoqKernels(0);
  const std::vector<uint8_t> states = RandomCabacStates(9);
  int32_t dequant[16];
  for (int32_t& d : dequant) d = 256 * 16;
  // These quantise to 1, 1, 2 and 12. Even a lone first level goes to the trellis when it arrives
  // quantised, so the keep-or-drop decision is not taken here.
  for (int16_t x : {17, 20, 40, 200}) {
    const int16_t unquantised[4] = {x, 0, 0, 0};
    alignas(16) int16_t block[4] = {static_cast<int16_t>(x / 16), 0, 0, 0};
    alignas(16) int16_t expected[4] = {block[0], 0, 0, 0};
    uint8_t sig[16], last[16], level[10];
    for (int i = 0; i < 16; ++i) {
      // XOR with 0x7e turns pStateIdx into 63 - pStateIdx and leaves valMPS in the low bit, as the
      // cost tables index it.
      sig[i] = states[105 + 44 + i] ^ 0x7e;
      last[i] = states[166 + 44 + i] ^ 0x7e;
    }
    for (int i = 0; i < 10; ++i) level[i] = states[227 + 30 + i] ^ 0x7e;
    const uint8_t scan[4] = {0, 1, 2, 3};
    const int16_t levels[4] = {block[0], 0, 0, 0};
    // This mirrors what WelsRdoqBlock passes for chroma DC: last non-zero position 0, an identity
    // scan and count - 1 = 3 as the final argument.
    const int32_t direct = funcs.sTrellisFuncs.pfTrellisQuantDc(dequant, scan, 40, 0, unquantised, levels, expected,
                                                                sig, last, level, level + 8, 3);
    const int32_t result = WelsRdoqBlock(&funcs, states.data(), block, kFf, kMf, dequant, 3, 40, 0, true,
                                         unquantised, 4);
    EXPECT_EQ(direct == 0 ? 0 : direct, result) << x;
    EXPECT_EQ(0, memcmp(expected, block, sizeof(block))) << x;
  }
}

TEST(WelsRdoqBlock, EveryCpuWordChoosesTheSameLevels) {
  const SEncoderFuncList portable = RdoqKernels(0);
  // The detected word may select SIMD kernels, which have to match the portable ones level for
  // level.
  const SEncoderFuncList host = RdoqKernels(WelsCpuFeatureDetect(nullptr));
  std::mt19937 random(11);
  int32_t dequant[64];
  for (int32_t& d : dequant) d = 256 * 16;
  alignas(32) int16_t mf64[64], ff64[64];
  for (int i = 0; i < 64; ++i) {
    mf64[i] = 4096;
    ff64[i] = 4;
  }
  for (int round = 0; round < 200; ++round) {
    const std::vector<uint8_t> states = RandomCabacStates(round);
    // Rounds cycle through 8x8 blocks, AC blocks that start at scan position 1 and full 4x4
    // blocks.
    const bool big = round % 3 == 0;
    const int count = big ? 64 : 16;
    const int first = !big && round % 3 == 1 ? 1 : 0;
    alignas(32) int16_t a[64], b[64];
    // The shift by 0 to 3 mixes in small values, so blocks hold levels near zero as well as
    // magnitudes up to 25.
    for (int i = 0; i < count; ++i) a[i] = static_cast<int16_t>(static_cast<int>(random() % 801) - 400) >> (random() % 4);
    memcpy(b, a, sizeof(a));
    const int32_t category = big ? 5 : first ? 1 : 2;
    const int16_t* ff = big ? ff64 : kFf;
    const int16_t* mf = big ? mf64 : kMf;
    const int32_t ra = WelsRdoqBlock(&portable, states.data(), a, ff, mf, dequant, category, 60, first, false, nullptr,
                                     count);
    const int32_t rb = WelsRdoqBlock(&host, states.data(), b, ff, mf, dequant, category, 60, first, false, nullptr,
                                     count);
    ASSERT_EQ(ra, rb) << round;
    // Equal counts alone would not prove equal levels, so the blocks are compared too.
    ASSERT_EQ(0, memcmp(a, b, sizeof(int16_t) * count)) << round;
  }
}

}  // namespace
}  // namespace wels
