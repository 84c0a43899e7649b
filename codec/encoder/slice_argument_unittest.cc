/*
 * Checks how a slice argument's slice number and per-slice macroblock counts are completed for a
 * given picture size. The table-driven cases build an argument with ArgumentOf, run one rule on it
 * and read the outcome back through CountsOf. Inputs that must be refused stand beside those that
 * succeed, so the tables fix both the result flag and, in most cases, what the call leaves in the
 * argument.
 */
#include "codec/encoder/slice_argument.h"

#include <vector>

#include "gtest/gtest.h"

namespace wels {
namespace {

// Entries past `counts` stay 0 from the initialisation, and in raster mode such a 0 ends the list.
// `counts` must fit into the fixed uiSliceMbNum array.
SSliceArgument ArgumentOf(int32_t slice_num, const std::vector<int32_t>& counts) {
  SSliceArgument argument = {};
  argument.uiSliceMode = SM_FIXEDSLCNUM_SLICE;
  argument.uiSliceNum = slice_num;
  for (size_t i = 0; i < counts.size(); ++i) argument.uiSliceMbNum[i] = counts[i];
  return argument;
}

// Only the first uiSliceNum entries are returned, so comparing with a vector checks the slice
// number together with the counts.
std::vector<int32_t> CountsOf(const SSliceArgument& argument) {
  return std::vector<int32_t>(argument.uiSliceMbNum, argument.uiSliceMbNum + argument.uiSliceNum);
}

TEST(SliceArgumentTest, SplitsEvenlyWithTheRestInTheLastSlice) {
  const struct {
    int32_t mbs, slices;
    std::vector<int32_t> counts;
    bool ok;
  } kCases[] = {
      {1200, 8, {150, 150, 150, 150, 150, 150, 150, 150}, true},
      {100, 3, {33, 33, 34}, true},
      {99, 1, {99}, true},
      {3, 4, {0, 0, 0, 3}, false},  // empty shares
      {0, 1, {0}, false},
  };
  for (const auto& c : kCases) {
    SSliceArgument argument = ArgumentOf(c.slices, {});
    EXPECT_EQ(c.ok, SplitMbsEvenly(c.mbs, &argument)) << c.mbs << " / " << c.slices;
    // Compared for refused splits too: 3 macroblocks over 4 slices leave 0, 0, 0 and the rest, 3,
    // in the argument although the result is false.
    EXPECT_EQ(c.counts, CountsOf(argument)) << c.mbs << " / " << c.slices;
  }
  EXPECT_FALSE(SplitMbsEvenly(100, nullptr));
}

TEST(SliceArgumentTest, RateControlledSlicesKeepWholeRowUnits) {
  const struct {
    int32_t cols, rows, slices;
    int32_t reduced;
    bool kept;
  } kReductions[] = {
      {20, 9, 8, 4, false},  // 320 > 180, 240 > 180, 160 fits
      {40, 30, 8, 6, false},  // four-row units: 8 * 4 > 30
      {40, 30, 4, 4, true},
      {20, 2, 3, 1, false},  // 3 -> 2 -> 0, stored as 1
      {20, 4, 7, 2, false},
  };
  for (const auto& c : kReductions) {
    int32_t num = c.slices;
    EXPECT_EQ(c.kept, ReduceSliceNumForRows(c.cols, c.rows, &num)) << c.cols << "x" << c.rows << " " << c.slices;
    EXPECT_EQ(c.reduced, num) << c.cols << "x" << c.rows << " " << c.slices;
  }

  const struct {
    int32_t cols, rows, slices;
    std::vector<int32_t> counts;
    bool ok;
  } kSplits[] = {
      {40, 30, 4, {320, 320, 320, 240}, true},
      {40, 30, 6, {160, 160, 160, 160, 160, 400}, true},  // 200 rounds to one unit
      {20, 9, 4, {40, 40, 40, 60}, true},
      {20, 3, 2, {0, 0}, false},  // no whole unit left for the second slice
  };
  for (const auto& c : kSplits) {
    SSliceArgument argument = ArgumentOf(c.slices, {});
    EXPECT_EQ(c.ok, SplitMbsByRowUnits(c.cols, c.rows, &argument)) << c.cols << "x" << c.rows << " " << c.slices;
    // For 40x30 in 4 slices the average of 300 is 1.875 units of 160, rounded to 2: three slices
    // of 320 and a last one of 1200 - 960 = 240. The refused split leaves the zeros of ArgumentOf
    // in place.
    EXPECT_EQ(c.counts, CountsOf(argument)) << c.cols << "x" << c.rows << " " << c.slices;
  }
}

TEST(SliceArgumentTest, RasterListIsCutOrCompletedToThePicture) {
  const struct {
    std::vector<int32_t> given;
    int32_t mbs;
    std::vector<int32_t> counts;
    bool ok;
  } kCases[] = {
      {{10, 10}, 25, {10, 10, 5}, true},
      {{10, 20}, 25, {10, 15}, true},
      {{10, 15}, 25, {10, 15}, true},
      {{30}, 25, {25}, true},
      {{10, -3, 7}, 25, {10, 15}, true},  // a non-positive entry ends the list
      {std::vector<int32_t>(35, 1), 36, {}, false},
  };
  for (const auto& c : kCases) {
    // The slice number starts at 0, so the number CountsOf reads back has to come from the call
    // itself.
    SSliceArgument argument = ArgumentOf(0, c.given);
    argument.uiSliceMode = SM_RASTER_SLICE;
    EXPECT_EQ(c.ok, NormaliseRasterSliceMbNum(c.mbs, &argument)) << testing::PrintToString(c.given);
    if (c.ok) {
      EXPECT_EQ(c.counts, CountsOf(argument)) << testing::PrintToString(c.given);
    }
  }

  SSliceArgument argument = ArgumentOf(3, {});
  EXPECT_TRUE(FillSliceMbNum(40, &argument));
  EXPECT_EQ((std::vector<int32_t>{40, 40, 40}), CountsOf(argument));
  // The entry just past uiSliceNum must stay untouched.
  EXPECT_EQ(0, argument.uiSliceMbNum[3]);
  EXPECT_FALSE(FillSliceMbNum(40, nullptr));
}

}  // namespace
}  // namespace wels
