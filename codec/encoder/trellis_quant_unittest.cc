/*
 * Checks the trellis kernels against a slow cost model written apart from them. Block holds one
 * seeded block with its quantised levels and context states, Context codes bins one at a time with
 * adapting state, and Cost prices a choice of levels with both. The random block tests fill orig,
 * call Quantise, skip the block when last stays negative, set lambda2, run the trellis and compare
 * its choice with Cost. Separate tests check the tables that the model also reads, and forms the
 * host cannot run are passed over.
 */
#include "codec/encoder/trellis_quant.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/common/h264_tables.h"
#include "codec/encoder/forward_transform.h"
#include "codec/encoder/scan_orders.h"
#include "codec/encoder/trellis_body.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::HostRuns;
using wels_test::KernelRandom;

// A CABAC context as the standard keeps it, coded bin by bin with the
// generated transitions; costs from the bin-cost pairs by probability.
struct Context {
  int p_state, mps;
  // The byte holds 63 - p_state above the mps bit: 127 gives p_state 0 and mps 1, 2 gives p_state
  // 62 and mps 0. Byte() packs it back the same way.
  explicit Context(uint8_t state_byte) : p_state(63 - (state_byte >> 1)), mps(state_byte & 1) {}
  uint32_t Code(int bin) {
    // The cost table runs in the opposite direction to p_state, and its second column prices the
    // less probable symbol.
    const uint32_t cost = kMpsLpsCost[63 - p_state][bin == mps ? 0 : 1];
    if (bin == mps) {
      p_state = g_kuiCabacTransIdx[p_state][1];
    } else {
      // Only in state 0 does the less probable symbol swap the two symbols, so this test must come
      // before p_state moves on.
      if (p_state == 0)
        mps = 1 - mps;
      p_state = g_kuiCabacTransIdx[p_state][0];
    }
    return cost;
  }
  uint8_t Byte() const { return static_cast<uint8_t>(((63 - p_state) << 1) | mps); }
};

TEST(TrellisTablesTest, BinCostsAreMinusLog2OfTheStateProbabilities) {
  // The 64 probabilities fall in geometric steps from 0.5 to 0.01875. Costs count 1/256 bit: state
  // 0 costs -256 * log2(0.5) = 256, one whole bit.
  const double alpha = pow(0.01875 / 0.5, 1.0 / 63);
  for (int p_state = 0; p_state < 64; ++p_state) {
    const double lps = 0.5 * pow(alpha, p_state);
    for (int mps = 0; mps < 2; ++mps) {
      const uint8_t s = StateByte(p_state, mps);
      // Coding the less probable symbol: a 1 when valMPS is 0.
      EXPECT_NEAR(BinCost(s, 1 - mps), -256 * log2(lps), 1.0) << p_state;
      EXPECT_NEAR(BinCost(s, mps), -256 * log2(1 - lps), 1.0) << p_state;
    }
  }
}

TEST(TrellisTablesTest, TransitionsAndPrefixCostsFollowTheirRules) {
  for (int s = 0; s < 64; ++s) {
    // The more probable symbol climbs one state at a time and stops at 62, while 63 maps to
    // itself.
    EXPECT_EQ(g_kuiCabacTransIdx[s][1], s == 63 ? 63 : std::min(s + 1, 62)) << s;
    if (s > 0 && s < 63) {
      EXPECT_LT(g_kuiCabacTransIdx[s][0], s);
    }
    if (s > 0) {
      EXPECT_GE(g_kuiCabacTransIdx[s][0], g_kuiCabacTransIdx[s - 1][0]);
    }
  }
  // Each prefix row is the bin-by-bin sum of its bins plus the sign.
  for (int level = 2; level < 16; ++level)
    for (int s = 0; s < 128; ++s) {
      Context c(static_cast<uint8_t>(s));
      uint32_t cost = 256;
      // The first bin of a level has a context of its own and is left out here. Level 2 therefore
      // adds only the closing 0, and level 5 adds three 1s and a 0. Level 15 fills the prefix with
      // thirteen 1s and has no closing 0.
      for (int one = 0; one < std::min(level - 1, 14) - 1; ++one)
        cost += c.Code(1);
      if (level < 15)
        cost += c.Code(0);
      ASSERT_EQ(trellis::kLevelPrefix.cost[level][s], cost) << level << " " << s;
      ASSERT_EQ(trellis::kLevelPrefix.state[level][s], c.Byte()) << level << " " << s;
    }
}

TEST(TrellisTablesTest, EightByEightContextTablesFollowTheirRules) {
  for (int column = 0; column < 2; ++column) {
    std::vector<int> seen(15, 0);
    for (int i = 0; i < 63; ++i) {
      ASSERT_LT(g_kuiCabacSigLast8x8CtxInc[i][column], 15);
      ++seen[g_kuiCabacSigLast8x8CtxInc[i][column]];
    }
    // Each of the 15 increments must turn up somewhere in the column.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0) << "column " << column;
  }
  std::vector<int> runs(9, 0);
  for (int i = 0; i < 63; ++i) {
    if (i > 0) {
      ASSERT_GE(g_kuiCabacSigLast8x8CtxInc[i][2], g_kuiCabacSigLast8x8CtxInc[i - 1][2]);
    }
    ++runs[g_kuiCabacSigLast8x8CtxInc[i][2]];
  }
  // Entries per increment of the last flag. They sum to 63, not 64, because index 63 codes no
  // flag.
  EXPECT_EQ(runs, (std::vector<int>{1, 15, 16, 8, 8, 4, 4, 4, 3}));
  const int first_frame[16] = {0, 1, 2, 3, 4, 5, 5, 4, 4, 3, 3, 4, 4, 4, 5, 5};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(g_kuiCabacSigLast8x8CtxInc[i][0], first_frame[i]);
}

enum Kind { k4x4, k8x8, kLumaDc, kChromaDc };

// One block with its quantisation, the way the encoder hands it over.
struct Block {
  Kind kind;
  int n, start = 0;
  int32_t unquant[64];
  uint8_t scan[64];
  int16_t orig[64];
  int16_t quant[64];
  alignas(16) int16_t dct[64];
  uint8_t sig[128], last_states[64], levels[10];
  uint32_t lambda2 = 0;
  int32_t last = -1;

  Block(Kind k, KernelRandom& random) : kind(k), n(k == k8x8 ? 64 : k == kChromaDc ? 4 : 16) {
    for (int i = 0; i < n; ++i)
      scan[i] = static_cast<uint8_t>(k == k8x8 ? kScanOrders.zigzag8x8[i] : k == kChromaDc ? i : kScanOrders.zigzag4x4[i]);
    // Bytes 2 to 127 cover p_state 62 down to 0 with either mps; p_state 63 (bytes 0 and 1) is
    // left out.
    for (uint8_t& s : sig)
      s = static_cast<uint8_t>(random.Uniform(2, 127));
    for (uint8_t& s : last_states)
      s = static_cast<uint8_t>(random.Uniform(2, 127));
    for (uint8_t& s : levels)
      s = static_cast<uint8_t>(random.Uniform(2, 127));
    memset(orig, 0, sizeof orig);
    memset(quant, 0, sizeof quant);
  }
  // Quantises orig with a step per position, offsets 1/6 to 1/2 step.
  void Quantise(KernelRandom& random, int base_step) {
    for (int p = 0; p < n; ++p) {
      const int step = base_step + random.Uniform(0, base_step / 2);
      // Cost doubles the DC factor, so DC stores half as much. With step 20, level 3 comes back as
      // 60 either way: (3 * 5120 + 128) >> 8.
      unquant[p] = (kind == kLumaDc || kind == kChromaDc) ? 128 * step : 256 * step;
      const int mf = 65536 / step, ff = step / random.Uniform(2, 6);
      // With orig 70, step 20 and ff 5 this is (75 * 3276) >> 16 = 3. The sign is put back
      // afterwards, so rounding is the same for both signs.
      const int magnitude = ((abs(orig[p]) + ff) * mf) >> 16;
      dct[p] = static_cast<int16_t>(orig[p] < 0 ? -magnitude : magnitude);
    }
    // Cost dequantises every DC level with unquant[0], so all positions must carry that one
    // factor.
    if (kind == kLumaDc || kind == kChromaDc)
      for (int p = 1; p < n; ++p)
        unquant[p] = unquant[0];
    // A level below start does not count, so last can stay -1 even when quant[0] is non-zero.
    // Callers must then skip the block, since the kernels need a non-zero level at last.
    last = -1;
    for (int i = 0; i < n; ++i) {
      quant[i] = dct[scan[i]];
      if (quant[i] != 0 && i >= start)
        last = i;
    }
  }
  int32_t argument() const { return kind == k4x4 ? start : kind == k8x8 ? 0 : n - 1; }
  int32_t Run(PTrellisQuantFunc fn, int16_t* out) const {
    // The kernel reads signs from out and overwrites it, so it works on a copy and the block can
    // be run again. All 64 entries are copied whatever the kind, so out must have room for 64.
    memcpy(out, dct, sizeof dct);
    return fn(unquant, scan, lambda2, last, orig, quant, out, sig, last_states, levels, levels + 8, argument());
  }
};

// Residual blocks through the forward transforms: orig as the encoder has it.
void RealResidual(Block& b, KernelRandom& random) {
  uint8_t src[16 * 16], pred[32 * 16];
  const int spread = random.Uniform(2, 60);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Keeping base at least spread away from 0 and 255 means the noise cannot leave the byte
      // range: with spread 60, base is 60 to 195 and src 0 to 255.
      const int base = random.Uniform(spread, 255 - spread);
      src[16 * y + x] = static_cast<uint8_t>(base + random.Uniform(-spread, spread));
      pred[32 * y + x] = static_cast<uint8_t>(base);
    }
  alignas(16) int16_t coef[256];
  if (b.kind == k8x8) {
    WelsDctT8_c(coef, src, 16, pred, 32);
    memcpy(b.orig, coef, 64 * sizeof(int16_t));
  } else if (b.kind == k4x4) {
    WelsDctT4_c(coef, src, 16, pred, 32);
    memcpy(b.orig, coef, 16 * sizeof(int16_t));
  } else {
    // DC values are drawn directly instead of transformed. The largest, 60 * 60 = 3600, fits 16
    // bits.
    for (int k = 0; k < b.n; ++k)
      b.orig[k] = static_cast<int16_t>(random.Uniform(-60, 60) * spread);
  }
}

// The cost the trellis minimises, of one choice of magnitudes by scan
// index, with every context coded bin by bin.
uint64_t Cost(const Block& b, const std::vector<int>& magnitude) {
  const bool dc = b.kind == kLumaDc || b.kind == kChromaDc;
  const int highest = b.kind == k8x8 ? 63 : b.n - 1;
  // The bits come in as 64-bit because the product with a lambda near 2^32 would not fit 32.
  auto rate = [&b](uint64_t bits) { return (bits * b.lambda2) >> 4; };
  auto distortion = [&](int pos, int level, bool rounded) {
    const int64_t factor = dc ? 2 * int64_t{b.unquant[0]} : b.unquant[pos];
    int64_t value = (level * factor + 128) >> 8;
    // For a lone first coefficient the value is rounded to a multiple of 16, with the sign
    // deciding ties: a magnitude of 40 becomes 48 when orig is positive (48 & ~15) and 32 when it
    // is negative (47 & ~15).
    if (rounded)
      value = (value + 8 - (b.orig[pos] < 0)) & ~int64_t{15};
    const int64_t d = value - std::abs(int64_t{b.orig[pos]});
    const uint64_t weight = dc ? 256 : b.kind == k8x8 ? trellis::kWeights.w8x8[pos] : trellis::kWeights.w4x4[pos];
    return static_cast<uint64_t>(d * d) * weight;
  };
  // Fresh copies for each call, since Code() changes them. Only the level contexts adapt during
  // the walk; significance and last flags are priced from the block's state bytes as given.
  std::vector<Context> level;
  for (int k = 0; k < 10; ++k)
    level.emplace_back(b.levels[k]);
  // Levels equal to one and above one met so far. The walk runs from last down to start, so these
  // counts describe the higher scan indices.
  int eq1 = 0, gt1 = 0;
  bool coded = false;
  uint64_t score = 0;
  for (int i = b.last; i >= b.start; --i) {
    const int pos = b.scan[i];
    // The 8x8 table has no entry for index 63, hence the guard. The fallback value is never used
    // to read a state, because flags is false at the highest index.
    const int sig_ctx = b.kind == k8x8 && i < 63 ? g_kuiCabacSigLast8x8CtxInc[i][0] : i;
    const int last_ctx = b.kind == k8x8 && i < 63 ? g_kuiCabacSigLast8x8CtxInc[i][2] : i;
    const bool flags = i != highest;
    const uint32_t zero = flags ? BinCost(b.sig[sig_ctx], 0) : 0;
    const int L = magnitude[i];
    // A coefficient already quantised to zero stays zero in every choice, so its distortion is the
    // same for all and is left out. One lowered to zero by the trellis still pays here.
    if (b.quant[i] != 0)
      score += distortion(pos, L, b.kind == k4x4 && b.start == 0 && i == 0 && !coded);
    if (L == 0) {
      // Until a level has been coded, a zero lies beyond the last non-zero one and needs no flag.
      // Dropping the top level therefore saves its flags as well as its level bits.
      if (coded)
        score += rate(zero);
      continue;
    }
    // The first level coded in this downward walk is the block's last in scan order, so it alone
    // takes last flag 1.
    uint64_t bits = flags ? BinCost(b.sig[sig_ctx], 1) + BinCost(b.last_states[last_ctx], coded ? 0 : 1) : 0;
    // After two ones and nothing larger this picks context 3. Once any level above one has been
    // coded it is context 0 for the rest of the block.
    Context& first = level[gt1 ? 0 : std::min(4, 1 + eq1)];
    if (L == 1) {
      bits += first.Code(0) + 256;
      ++eq1;
    } else {
      bits += first.Code(1);
      // Chosen before gt1 goes up: the first level above one uses context 5, the second 6, and
      // from the fifth on it stays at 9.
      Context& rest = level[5 + std::min(4, gt1)];
      for (int one = 0; one < std::min(L - 1, 14) - 1; ++one)
        bits += rest.Code(1);
      if (L < 15)
        bits += rest.Code(0);
      // The suffix is an Exp-Golomb code of L - 15 in bypass bins of one bit each: L = 15 takes 1
      // bit, L = 17 takes 2 * 1 + 1 = 3.
      if (L >= 15)
        bits += (2 * static_cast<int>(floor(log2(L - 14))) + 1) * 256;
      bits += 256;
      ++gt1;
    }
    // Weighted once for the sum of a coefficient's bits, because the shift truncates. With lambda2
    // 1, two parts of 15 would each give 0, but their sum of 30 gives 1.
    score += rate(bits);
    coded = true;
  }
  return score;
}

std::vector<int> Magnitudes(const Block& b, const int16_t* out) {
  std::vector<int> m(b.n, 0);
  // Indexed by scan index, as Cost expects. Entries outside start to last stay 0, so a 4x4 block
  // with start 1 leaves its first coefficient out.
  for (int i = b.start; i <= b.last; ++i)
    m[i] = std::abs(out[b.scan[i]]);
  return m;
}

// The forms of each kernel: portable, SSE2, SSSE3.
constexpr int kForms = 3;
const char* const kFormNames[kForms] = {"portable", "sse2", "ssse3"};

PTrellisQuantFunc FormOf(Kind kind, int form) {
  const PTrellisQuantFunc k4x4_forms[kForms] = {WelsTrellisQuant4x4_c, WelsTrellisQuant4x4_sse2,
                                                WelsTrellisQuant4x4_ssse3};
  const PTrellisQuantFunc k8x8_forms[kForms] = {WelsTrellisQuant8x8_c, WelsTrellisQuant8x8_sse2,
                                                WelsTrellisQuant8x8_ssse3};
  const PTrellisQuantFunc dc_forms[kForms] = {WelsTrellisQuantDc_c, WelsTrellisQuantDc_sse2, WelsTrellisQuantDc_ssse3};
  // Luma and chroma DC share one kernel and differ only in the highest index that argument()
  // passes.
  return kind == k4x4 ? k4x4_forms[form] : kind == k8x8 ? k8x8_forms[form] : dc_forms[form];
}

bool HostRunsForm(int form) {
  return form == 0 || (form == 1 && HostRuns("WelsTrellisQuant*_sse2", CPU_FEATURE_SSE2)) ||
         (form == 2 && HostRuns("WelsTrellisQuant*_ssse3", CPU_FEATURE_SSSE3));
}

// Blocks of one or two levels: the trellis keeps no path that another
// with the same contexts beats, so each form finds the cheapest choice of
// all, by the cost model above; lambdas up to 2^32 - 1 make the rate
// products pass 32 bits.
void ExpectCheapestLevelsOfSparseBlocks(int form) {
  SCOPED_TRACE(kFormNames[form]);
  KernelRandom random;
  const Kind kinds[] = {k4x4, k8x8, kLumaDc, kChromaDc};
  int dropped = 0, lowered = 0, kept = 0;
  for (int round = 0; round < 6000; ++round) {
    Block b(kinds[round % 4], random);
    b.start = b.kind == k4x4 ? random.Uniform(0, 1) : 0;
    const int count = random.Uniform(1, 2);
    const int step = random.Uniform(8, 40);
    for (int c = 0; c < count; ++c) {
      // The second draw may hit the first one's index and replace it, leaving a block of one
      // level.
      const int i = random.Uniform(b.start, b.n - 1);
      // About a quarter of the draws are 8 to 40 base steps, so that levels of 15 and more, which
      // need the suffix, also occur.
      const int magnitude = random.Uniform(0, 3) == 0 ? random.Uniform(8 * step, 40 * step) : random.Uniform(step / 2, 3 * step);
      b.orig[b.scan[i]] = static_cast<int16_t>(random.Uniform(0, 1) ? magnitude : -magnitude);
    }
    b.Quantise(random, step);
    if (b.last < 0)
      continue;
    const int lambda_kind = random.Uniform(0, 7);
    // Zero leaves distortion alone to decide, and the values just under 2^32 make rate dominate.
    // The rest spread over many magnitudes.
    b.lambda2 = lambda_kind == 0   ? 0
                : lambda_kind == 1 ? 0xffffffffu - static_cast<uint32_t>(random.Uniform(0, 1 << 20))
                                   : static_cast<uint32_t>(random.Uniform(1, 1 << random.Uniform(4, 20)));
    alignas(16) int16_t out[64];
    const int32_t result = b.Run(FormOf(b.kind, form), out);
    // Every combination of the candidates of the non-zero levels.
    std::vector<int> at;
    for (int i = b.start; i <= b.last; ++i)
      if (b.quant[i] != 0)
        at.push_back(i);
    uint64_t best = ~uint64_t{0};
    // Bit j set keeps level j and clear takes the next smaller magnitude. Two levels give four
    // choices: for magnitudes 1 and 5 these are (0,4), (1,4), (0,5) and (1,5).
    for (int mask = 0; mask < (1 << at.size()); ++mask) {
      std::vector<int> m(b.n, 0);
      for (size_t j = 0; j < at.size(); ++j) {
        const int q = std::abs(b.quant[at[j]]);
        m[at[j]] = (mask >> j) & 1 ? q : (q == 1 ? 0 : q - 1);
      }
      best = std::min(best, Cost(b, m));
    }
    // An emptied 8x8 or DC block keeps its levels: the result says it is empty.
    const std::vector<int> chosen = result == 0 ? std::vector<int>(b.n, 0) : Magnitudes(b, out);
    // Costs are compared, not levels, since two choices may tie and either is then right.
    ASSERT_EQ(Cost(b, chosen), best) << "round " << round << " kind " << b.kind << " lambda " << b.lambda2
                                     << " last " << b.last << " start " << b.start << [&] {
                                          std::string s;
                                          for (int i : at)
                                            s += " q[" + std::to_string(i) + "]=" + std::to_string(b.quant[i]) +
                                                 "->" + std::to_string(chosen[i]);
                                          return s;
                                        }();
    const bool empty = std::all_of(chosen.begin(), chosen.end(), [](int v) { return v == 0; });
    ASSERT_EQ(result, empty ? 0 : 1);
    if (result == 0 && b.kind != k4x4) {
      ASSERT_TRUE(wels_test::SameValues(b.dct, out, b.n)) << "left unchanged";
    }
    for (int i : at) {
      const int q = std::abs(b.quant[i]);
      ASSERT_TRUE(chosen[i] == q || chosen[i] == q - 1) << "round " << round;
      kept += chosen[i] == q;
      // The q > 1 test keeps a 1 that became 0 out of this count; that case belongs to dropped.
      lowered += chosen[i] == q - 1 && q > 1;
      dropped += chosen[i] == 0;
    }
    if (empty && b.kind == k4x4) {
      for (int p = 0; p < 16; ++p)
        ASSERT_EQ(out[p], 0) << "an emptied 4x4 block is cleared";
    }
  }
  // The cases above include each kind of decision.
  EXPECT_GT(dropped, 100);
  EXPECT_GT(lowered, 100);
  EXPECT_GT(kept, 100);
}

// The step in which the forms differ, against its rule written out here:
// total = score + dist + ((rate * lambda2) >> 4), 64-bit and wrapping, node
// by node, on seeded inputs with the extremes mixed in (unreached scores of
// all ones, rates and lambdas up to 2^32 - 1).
TEST(TrellisQuantTest, EveryFormTotalsItsNodesByTheRule) {
  const PTrellisTotalsFunc totals[kForms] = {WelsTrellisTotals_c, WelsTrellisTotals_sse2, WelsTrellisTotals_ssse3};
  KernelRandom random;
  // About a quarter of the values are all ones, so many sums wrap. Shifted 32-bit values and full
  // 64-bit ones make up the rest.
  auto pick64 = [&random] {
    switch (random.Uniform(0, 3)) {
      case 0: return ~uint64_t{0};
      case 1: return static_cast<uint64_t>(random.Next() >> random.Uniform(0, 31));
      default: return static_cast<uint64_t>(random.Next()) << 32 | random.Next();
    }
  };
  auto pick32 = [&random] {
    return random.Uniform(0, 3) == 0 ? 0xffffffffu - static_cast<uint32_t>(random.Uniform(0, 7))
                                     : random.Next() >> random.Uniform(0, 31);
  };
  for (int round = 0; round < 4000; ++round) {
    uint64_t score[8], dist[8], want[8];
    uint32_t rate[8];
    const uint32_t lambda2 = pick32();
    for (int k = 0; k < 8; ++k) {
      score[k] = pick64();
      dist[k] = pick64();
      rate[k] = pick32();
      // The cast must come before the multiplication, or the product would be cut to 32 bits.
      // Unsigned addition wraps modulo 2^64, which the vector additions do too.
      want[k] = score[k] + dist[k] + ((static_cast<uint64_t>(rate[k]) * lambda2) >> 4);
    }
    for (int form = 0; form < kForms; ++form) {
      if (!HostRunsForm(form))
        continue;
      uint64_t got[8];
      totals[form](score, rate, dist, lambda2, got);
      for (int k = 0; k < 8; ++k)
        ASSERT_EQ(want[k], got[k]) << kFormNames[form] << " node " << k << " round " << round;
    }
  }
}

TEST(TrellisQuantTest, EveryFormChoosesTheCheapestLevelsOfSparseBlocks) {
  for (int form = 0; form < kForms; ++form) {
    if (HostRunsForm(form))
      ExpectCheapestLevelsOfSparseBlocks(form);
  }
}

// Dense blocks of real residuals: no level above one is dropped, and
// without a rate term every level takes the magnitude of least distortion.
void ExpectLevelsAboveOneStayAndLeastDistortionWithoutRate(int form) {
  SCOPED_TRACE(kFormNames[form]);
  KernelRandom random;
  const Kind kinds[] = {k4x4, k8x8, kLumaDc, kChromaDc};
  for (int round = 0; round < 2000; ++round) {
    Block b(kinds[round % 4], random);
    b.start = b.kind == k4x4 ? 1 : 0;  // no rounding of index 0
    RealResidual(b, random);
    b.Quantise(random, random.Uniform(4, 30));
    if (b.last < 0)
      continue;
    const bool no_rate = round % 2 == 0;
    b.lambda2 = no_rate ? 0 : static_cast<uint32_t>(random.Uniform(1, 1 << 18));
    alignas(16) int16_t out[64];
    const std::vector<int> chosen = b.Run(FormOf(b.kind, form), out) == 0 ? std::vector<int>(b.n, 0) : Magnitudes(b, out);
    for (int i = b.start; i <= b.last; ++i) {
      const int q = std::abs(b.quant[i]), pos = b.scan[i];
      // The candidates of a level q are q and q - 1, so from 2 upwards neither is zero, however
      // large lambda2 is.
      if (q >= 2) {
        ASSERT_GE(chosen[i], 1) << "a level of " << q << " dropped";
      }
      if (q == 0 || !no_rate)
        continue;
      // Only level i differs between the two, the others stay as chosen. With lambda2 0 the rate
      // terms vanish, so the costs differ just by the distortion at i.
      std::vector<int> lower = chosen, upper = chosen;
      lower[i] = q == 1 ? 0 : q - 1;
      upper[i] = q;
      const uint64_t dl = Cost(b, lower), du = Cost(b, upper);
      // On equal distortion either candidate is accepted.
      if (dl != du) {
        ASSERT_EQ(chosen[i], dl < du ? lower[i] : upper[i]) << "round " << round << " position " << pos;
      }
    }
  }
}

TEST(TrellisQuantTest, LevelsAboveOneStayAndNoRateMeansLeastDistortion) {
  for (int form = 0; form < kForms; ++form) {
    if (HostRunsForm(form))
      ExpectLevelsAboveOneStayAndLeastDistortionWithoutRate(form);
  }
}

// Along the path it returns, the trellis's own score is the cost of its
// levels with every context coded bin by bin: its context copies are exact.
TEST(TrellisQuantTest, ScoreOfTheChosenPathIsItsCost) {
  KernelRandom random;
  const Kind kinds[] = {k4x4, k8x8, kLumaDc, kChromaDc};
  for (int round = 0; round < 3000; ++round) {
    Block b(kinds[round % 4], random);
    b.start = b.kind == k4x4 ? random.Uniform(0, 1) : 0;
    RealResidual(b, random);
    b.Quantise(random, random.Uniform(2, 30));
    if (b.last < 0)
      continue;
    b.lambda2 = static_cast<uint32_t>(random.Uniform(0, 1 << random.Uniform(2, 20)));
    alignas(16) int16_t out[64];
    memcpy(out, b.dct, sizeof out);
    // Offset 0 for 8x8 matches the first table column, which Cost uses for the significance
    // contexts.
    const trellis::BlockShape shape = b.kind == k4x4 ? trellis::Shape4x4(b.start)
                                      : b.kind == k8x8 ? trellis::Shape8x8(0)
                                                       : trellis::ShapeDc(b.n - 1);
    uint64_t score = 0;
    // The template is called directly because the kernel functions return only whether a level is
    // left, not the score.
    const int32_t result = trellis::Run<trellis::PortableTotals>(
        shape, {b.unquant, b.scan, b.lambda2, b.last, b.orig, b.quant, out, b.sig, b.last_states, b.levels, b.levels + 8},
        &score);
    const std::vector<int> chosen = result == 0 ? std::vector<int>(b.n, 0) : Magnitudes(b, out);
    ASSERT_EQ(score, Cost(b, chosen)) << "round " << round << " kind " << b.kind;
  }
}

// The contexts of the highest index do not matter: no flag is coded there.
// (8x8 blocks have no context for index 63 at all; the cost model above
// codes no flags there either.)
TEST(TrellisQuantTest, TheLastIndexOfABlockCodesNoFlags) {
  KernelRandom random;
  Block b(k4x4, random);
  // A value of 70 with a step of at most 30 quantises to 2 or more. It cannot be dropped, so index
  // 15 stays the last level whatever the states are.
  b.orig[b.scan[15]] = 70;
  b.orig[b.scan[3]] = -25;
  b.Quantise(random, 20);
  ASSERT_EQ(b.last, 15);
  b.lambda2 = 3000;
  // Captures the block by reference, so each call sees the states changed below. It also starts
  // from a fresh copy of the levels, as the previous run overwrote its own.
  auto score = [&b] {
    alignas(16) int16_t out[64];
    memcpy(out, b.dct, sizeof out);
    uint64_t best = 0;
    trellis::Run<trellis::PortableTotals>(
        trellis::Shape4x4(0),
        {b.unquant, b.scan, b.lambda2, b.last, b.orig, b.quant, out, b.sig, b.last_states, b.levels, b.levels + 8},
        &best);
    return best;
  };
  const uint64_t want = score();
  std::vector<uint64_t> at_three;
  for (int s = 0; s < 128; s += 9) {
    // Both states sweep the whole byte range in opposite directions, and the best score must not
    // move at all.
    b.sig[15] = static_cast<uint8_t>(s);
    b.last_states[15] = static_cast<uint8_t>(127 - s);
    ASSERT_EQ(score(), want);
  }
  // Index 3 codes its flags: its states move the best score.
  for (int s = 0; s < 128; s += 9) {
    b.sig[3] = static_cast<uint8_t>(s);
    b.last_states[3] = static_cast<uint8_t>(127 - s);
    at_three.push_back(score());
  }
  EXPECT_GT(std::set<uint64_t>(at_three.begin(), at_three.end()).size(), 1u);
}

TEST(TrellisQuantTest, TableHasAFormForEveryWord) {
  // Left unset on purpose: the call must fill all three entries itself. Only pointers are compared
  // and no kernel runs, so the host needs neither instruction set.
  STrellisQuantKernels k;
  WelsInitTrellisQuantFuncs(&k, 0);
  EXPECT_EQ(k.pfTrellisQuant4x4, WelsTrellisQuant4x4_c);
  EXPECT_EQ(k.pfTrellisQuant8x8, WelsTrellisQuant8x8_c);
  EXPECT_EQ(k.pfTrellisQuantDc, WelsTrellisQuantDc_c);
  WelsInitTrellisQuantFuncs(&k, CPU_FEATURE_SSE2);
  EXPECT_EQ(k.pfTrellisQuant8x8, WelsTrellisQuant8x8_sse2);
  WelsInitTrellisQuantFuncs(&k, CPU_FEATURE_SSE2 | CPU_FEATURE_SSSE3);
  EXPECT_EQ(k.pfTrellisQuantDc, WelsTrellisQuantDc_ssse3);
}

}  // namespace
}  // namespace wels
