/*
 * Turns vector differences and neighbouring costs into the estimates a motion search weighs.
 * WelsMvdCostInit combines the weight table with the code length of each difference, so that the
 * search can look costs up. Both neighbour predictors go through SelectCost and differ in the
 * validity flags, the choice of median or maximum, and the scaling. Nothing is kept between calls;
 * the tables belong to the caller.
 */
#include "codec/encoder/mv_cost.h"

namespace wels {
namespace {

constexpr uint8_t kMvdLambda[52] = {
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  // 0..13
    2,  2,  2,  2,  2,  2,                                  // 14..19
    3,  3,  3,  3,                                          // 20..23
    4,  4,  4,  5,  5,  6,  7,  7,                          // 24..31
    8,  9,  10, 11, 12, 13,                                 // 32..37
    15, 16, 18, 20, 23, 25, 28, 31, 34, 38, 42, 47, 52, 58  // 38..51
};

// The signed value is mapped to a code number, and each halving of that number plus 1 adds two
// bits. A difference of 2 maps to 3, so 4 is halved twice and gives 5 bits; 0 gives 1 bit.
int32_t SignedExpGolombBits(int32_t d) {
  uint32_t code_plus_1 = (d > 0 ? 2u * static_cast<uint32_t>(d) - 1u : 2u * static_cast<uint32_t>(-d)) + 1u;
  int32_t bits = 1;
  while (code_plus_1 > 1) {
    code_plus_1 >>= 1;
    bits += 2;
  }
  return bits;
}

// The order matches that of the costs array and of kCacheEntry, so one index serves all three.
enum { kTopLeft, kTop, kTopRight, kLeft };
constexpr int8_t kNotAvailable = -2;

int32_t Median(int32_t a, int32_t b, int32_t c) {
  const int32_t max = a > b ? (a > c ? a : c) : (b > c ? b : c);
  const int32_t min = a < b ? (a < c ? a : c) : (b < c ? b : c);
  return a + b + c - max - min;
}

int32_t Max(int32_t a, int32_t b, int32_t c) {
  const int32_t ab = a > b ? a : b;
  return ab > c ? ab : c;
}

// The shared selection: the third neighbour is the above-right one, or the
// above-left where that is missing; with only the left neighbour its cost.
// `valid` (may be null) says which costs count.
int32_t SelectCost(const int8_t* ref_index_cache, const bool* valid, const int32_t* costs, int32_t target,
                   bool max_pred) {
  // Prediction-cache entries of the four neighbours.
  static constexpr int32_t kCacheEntry[4] = {0, 1, 5, 6};
  int32_t cost[4];
  int8_t ref[4];
  bool counts[4];
  for (int32_t i = 0; i < 4; ++i) {
    const bool is_valid = valid == nullptr || valid[i];
    // An invalid cost becomes 0 but still takes part in the median or maximum below.
    cost[i] = is_valid ? costs[i] : 0;
    ref[i] = ref_index_cache[kCacheEntry[i]];
    counts[i] = is_valid && ref[i] == target;
  }
  int32_t third = kTopRight;
  if (ref[kTopRight] == kNotAvailable) {
    // Here the left neighbour's cost is returned even if it has another reference than the target.
    if (ref[kTop] == kNotAvailable && ref[kTopLeft] == kNotAvailable && ref[kLeft] != kNotAvailable) {
      return cost[kLeft];
    }
    third = kTopLeft;
  }
  const int32_t matches = counts[kLeft] + counts[kTop] + counts[third];
  if (matches == 1) {
    if (counts[kLeft]) return cost[kLeft];
    if (counts[kTop]) return cost[kTop];
    return cost[third];
  }
  return max_pred ? Max(cost[kLeft], cost[kTop], cost[third]) : Median(cost[kLeft], cost[kTop], cost[third]);
}

}  // namespace

// A QP outside the table is clamped, so -3 reads the weight of 0 and 60 that of 51.
int32_t MvdCostLambda(int32_t qp) { return kMvdLambda[qp < 0 ? 0 : qp > 51 ? 51 : qp]; }

void WelsMvdCostInit(uint16_t* table, int32_t entries) {
  // An odd number of entries puts difference 0 exactly in the middle of the row.
  const int32_t span = (entries - 1) / 2;
  for (int32_t qp = 0; qp < 52; ++qp) {
    uint16_t* row = table + qp * entries;
    for (int32_t d = -span; d <= span; ++d) {
      row[span + d] = static_cast<uint16_t>(kMvdLambda[qp] * SignedExpGolombBits(d));
    }
  }
}

int32_t WelsSadQuadrantPattern(const int32_t* sads) {
  const int32_t sum = sads[0] + sads[1] + sads[2] + sads[3];
  int32_t spread = 0;
  for (int32_t i = 0; i < 4; ++i) {
    // The shifts compare averages per sample, over 64 samples for one block and 256 for all four.
    // SADs of 700, 600, 640 and 660 give 10, 9, 10 and 10 against 10, a spread of 1.
    const int32_t d = (sads[i] >> 6) - (sum >> 8);
    spread += d * d;
  }
  // Four values cannot all exceed their mean, so 15 never comes out of the comparison below and
  // stays unambiguous.
  if (spread < 20) return 15;
  const int32_t mean = sum >> 2;
  return (sads[0] > mean) << 3 | (sads[1] > mean) << 2 | (sads[2] > mean) << 1 | (sads[3] > mean);
}

int32_t WelsPredictSad(const int8_t* ref_index_cache, const int32_t* costs, int32_t ref) {
  // Adding 32 rounds to nearest: a cost of 100 gives 5832 >> 6 = 91.
  return (58 * SelectCost(ref_index_cache, nullptr, costs, ref, false) + 32) >> 6;
}

int32_t WelsPredictSkipCost(const int8_t* ref_index_cache, const bool* valid, const int32_t* costs, int32_t ref,
                            bool max_pred) {
  return SelectCost(ref_index_cache, valid, costs, ref, max_pred);
}

}  // namespace wels
