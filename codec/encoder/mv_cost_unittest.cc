// Vector difference costs per QP, the neighbour cost predictors and the SAD
// pattern of a macroblock's quadrants.

#include "codec/encoder/mv_cost.h"

#include <gtest/gtest.h>

#include <vector>

namespace wels {
namespace {

TEST(WelsMvdCostInit, EveryRowIsItsWeightTimesTheCodeLength) {
  const int32_t range = 6, entries = 8 * range + 1, span = 4 * range;
  std::vector<uint16_t> table(52 * entries);
  WelsMvdCostInit(table.data(), entries);
  // se(v) lengths of 0, +-1, +-2, +-3, +-4 .. +-7, +-8.
  const uint16_t* row26 = table.data() + 26 * entries + span;
  EXPECT_EQ(4, row26[0]);
  EXPECT_EQ(12, row26[1]);
  EXPECT_EQ(12, row26[-1]);
  EXPECT_EQ(20, row26[2]);
  EXPECT_EQ(20, row26[-2]);
  EXPECT_EQ(20, row26[3]);
  EXPECT_EQ(28, row26[4]);
  EXPECT_EQ(28, row26[-7]);
  EXPECT_EQ(36, row26[8]);
  EXPECT_EQ(11 * 4, row26[-span + 8]);  // -16: code 32, 11 bits
  const struct {
    int32_t qp, lambda;
  } weights[] = {{0, 1}, {13, 1}, {14, 2}, {19, 2}, {20, 3}, {23, 3}, {24, 4}, {26, 4}, {27, 5},
                 {29, 6}, {31, 7}, {32, 8}, {37, 13}, {38, 15}, {45, 31}, {51, 58}};
  for (const auto& w : weights) {
    EXPECT_EQ(w.lambda, MvdCostLambda(w.qp)) << w.qp;
    EXPECT_EQ(w.lambda, table[w.qp * entries + span]) << w.qp;
    EXPECT_EQ(w.lambda * 3, table[w.qp * entries + span + 1]) << w.qp;
  }
}

TEST(WelsSadQuadrantPattern, EvenSadsAndOneHighQuadrant) {
  const struct {
    int32_t sads[4];
    int32_t pattern;
  } cases[] = {
      {{500, 500, 500, 500}, 15},
      {{0, 0, 0, 0}, 15},
      {{4000, 0, 0, 0}, 8},
      {{0, 4000, 0, 4000}, 5},
      {{700, 600, 640, 660}, 15},  // spread below 20
      {{3000, 3100, 200, 100}, 12},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pattern, WelsSadQuadrantPattern(c.sads));
}

// Prediction-cache reference indexes with the four neighbours set
// (above-left, above, above-right, left).
std::vector<int8_t> Refs(int8_t tl, int8_t t, int8_t tr, int8_t l) {
  std::vector<int8_t> cache(30, -2);
  cache[0] = tl;
  cache[1] = t;
  cache[5] = tr;
  cache[6] = l;
  return cache;
}

TEST(WelsPredictSad, OneNeighbourOfTheReferenceOrTheMedian) {
  const int32_t costs[4] = {40, 100, 200, 300};  // above-left, above, above-right, left
  const struct {
    std::vector<int8_t> refs;
    int32_t raw;
  } cases[] = {
      {Refs(-2, -2, -2, 0), 300},  // the left neighbour alone
      {Refs(0, 0, 1, 1), 100},     // only the above one has reference 0
      {Refs(0, 1, 1, 0), 300},     // only the left one
      {Refs(1, 1, 0, 1), 200},     // only the above-right one
      {Refs(0, 0, 0, 0), 200},     // all: the median
      {Refs(1, 1, 1, 1), 200},     // none: the median
      {Refs(0, 1, -2, 1), 40},     // above-left stands in for the missing above-right
      {Refs(1, 1, -2, 1), 100},    // and takes part in the median
      {Refs(-2, -2, -2, -2), 0},   // nothing around: the median of zero costs
  };
  for (const auto& c : cases) {
    int32_t zero_costs[4] = {};
    const int32_t* used = c.raw == 0 ? zero_costs : costs;
    EXPECT_EQ((58 * c.raw + 32) >> 6, WelsPredictSad(c.refs.data(), used, 0));
  }
  // The figure: only the left neighbour, cost 100.
  const int32_t left_only[4] = {0, 0, 0, 100};
  EXPECT_EQ(91, WelsPredictSad(Refs(-2, -2, -2, 0).data(), left_only, 0));
}

TEST(WelsPredictSkipCost, OnlyValidCostsCountAndTheMaximumOnRequest) {
  const int32_t costs[4] = {40, 100, 200, 300};
  const bool all[4] = {true, true, true, true};
  const bool no_above[4] = {true, false, true, true};
  const std::vector<int8_t> refs = Refs(0, 0, 1, 1);
  EXPECT_EQ(100, WelsPredictSkipCost(refs.data(), all, costs, 0, false));  // no 58/64 scaling
  // The above cost is invalid: it is 0 and not of the reference, so the
  // median of 0, 200, 300 is taken, or their maximum.
  EXPECT_EQ(200, WelsPredictSkipCost(refs.data(), no_above, costs, 0, false));
  EXPECT_EQ(300, WelsPredictSkipCost(refs.data(), no_above, costs, 0, true));
  EXPECT_EQ(300, WelsPredictSkipCost(Refs(-2, -2, -2, 0).data(), all, costs, 0, true));
}

}  // namespace
}  // namespace wels
