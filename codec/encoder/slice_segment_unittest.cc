/*
 * Checks the slice map, the slice ranges and the neighbour flags on pictures from 4 by 3 up to 86
 * by 48 macroblocks. MappedLayer owns the macroblocks and range arrays that a layer points to;
 * tests call its Build for the map, then SetupSliceRanges or SetAllNeighbourFlags where they need
 * ranges or flags. Expected values are written out by hand or recomputed from the map by plain
 * index arithmetic.
 */
#include "codec/encoder/slice_segment.h"

#include <vector>

#include "codec/common/memory_align.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/slice_argument.h"
#include "codec/test_support/failing_heap.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// Counts left out stay 0, so a raster argument without them means one slice per row. The
// constraint of 1500 is not 0, so size-limited builds are accepted unless a test clears it.
SSliceArgument ArgumentOf(int32_t mode, int32_t slice_num, const std::vector<int32_t>& counts = {}) {
  SSliceArgument argument = {};
  argument.uiSliceMode = mode;
  argument.uiSliceNum = slice_num;
  for (size_t i = 0; i < counts.size(); ++i) argument.uiSliceMbNum[i] = counts[i];
  argument.uiSliceSizeConstraint = 1500;
  return argument;
}

// A layer with its macroblocks and slice ranges, as the memory set-up makes it.
class MappedLayer {
 public:
  // The vectors get their final size here and do not grow later, so the raw pointers handed to the
  // layer below stay valid.
  MappedLayer(int32_t cols, int32_t rows) : mbs_(cols * rows), first_(kMaxSlicesNum), count_(kMaxSlicesNum) {
    layer_.iMbWidth = cols;
    layer_.iMbHeight = rows;
    layer_.sMbDataP = mbs_.data();
    layer_.iMaxSliceNum = kMaxSlicesNum;
    layer_.pFirstMbIdxOfSlice = first_.data();
    layer_.pCountMbNumInSlice = count_.data();
    for (int32_t i = 0; i < cols * rows; ++i) {
      mbs_[i].iMbIdx = i;
      mbs_[i].iMbCol = static_cast<int16_t>(i % cols);
      mbs_[i].iMbRow = static_cast<int16_t>(i / cols);
    }
  }
  // The body runs before any member is destroyed, so memory_ is still there to take the map back.
  ~MappedLayer() { UninitSlicePEncCtx(&layer_, &memory_); }

  SDqLayer* get() { return &layer_; }
  CMemoryAlign* memory() { return &memory_; }
  SMB* mbs() { return mbs_.data(); }
  int32_t Build(const SSliceArgument& argument) {
    return InitSlicePEncCtx(&layer_, &memory_, layer_.iMbWidth, layer_.iMbHeight, &argument);
  }
  // Needs a built map: without one every look-up is -1 and each macroblock would be labelled
  // 65535.
  void SetAllNeighbourFlags() {
    for (SMB& mb : mbs_) {
      SetMbNeighbourFlags(&layer_, &mb, layer_.iMbWidth, static_cast<uint16_t>(SliceIdOfMb(&layer_, mb.iMbIdx)));
    }
  }

 private:
  CMemoryAlign memory_{16};
  SDqLayer layer_ = {};
  std::vector<SMB> mbs_;
  std::vector<int32_t> first_;
  std::vector<int32_t> count_;
};

TEST(SliceSegmentTest, SliceCountByMode) {
  // Size-limited mode is given 1 slice and still answers 35, the upper bound; 4 and -1 are no
  // known modes and reach the default branch.
  const struct {
    int32_t mode, slice_num, count;
  } kCases[] = {{SM_SINGLE_SLICE, 1, 1}, {SM_FIXEDSLCNUM_SLICE, 6, 6}, {SM_RASTER_SLICE, 23, 23},
                {SM_SIZELIMITED_SLICE, 1, 35}, {4, 1, -1}, {-1, 1, -1}};
  for (const auto& c : kCases) {
    const SSliceArgument argument = ArgumentOf(c.mode, c.slice_num);
    EXPECT_EQ(c.count, SliceCountForMode(&argument)) << "mode " << c.mode;
  }
  EXPECT_EQ(-1, SliceCountForMode(nullptr));
}

TEST(SliceSegmentTest, OneRowRasterPictureIsOneSlice) {
  MappedLayer layer(22, 1);
  ASSERT_EQ(0, layer.Build(ArgumentOf(SM_RASTER_SLICE, 1)));
  EXPECT_EQ(1, SliceCountInFrame(layer.get()));
  // Raster mode keeps NextMbInSlice off its single-slice shortcut, so this walk really compares
  // map entries. The end comes from the picture limit: 21 + 1 is 22.
  for (int32_t mb = 0; mb < 21; ++mb) EXPECT_EQ(mb + 1, NextMbInSlice(layer.get(), mb));
  EXPECT_EQ(-1, NextMbInSlice(layer.get(), 21));
}

TEST(SliceSegmentTest, WalkEndsAtTheLastMacroblockOfEachSlice) {
  MappedLayer layer(4, 3);
  ASSERT_EQ(0, layer.Build(ArgumentOf(SM_FIXEDSLCNUM_SLICE, 3, {3, 5, 4})));
  // Runs of 3, 5 and 4 cover 0 to 2, 3 to 7 and 8 to 11, so -1 stands at 2, 7 and 11.
  const int32_t expected_next[12] = {1, 2, -1, 4, 5, 6, 7, -1, 9, 10, 11, -1};
  for (int32_t mb = 0; mb < 12; ++mb) EXPECT_EQ(expected_next[mb], NextMbInSlice(layer.get(), mb)) << mb;
  EXPECT_EQ(-1, NextMbInSlice(layer.get(), -1));
  EXPECT_EQ(-1, NextMbInSlice(layer.get(), 12));
  EXPECT_EQ(-1, NextMbInSlice(nullptr, 0));
  EXPECT_EQ(-1, SliceCountInFrame(nullptr));
  EXPECT_EQ(-1, SliceIdOfMb(nullptr, 0));
}

TEST(SliceSegmentTest, SameSizesAndModeKeepTheMap) {
  MappedLayer layer(4, 3);
  ASSERT_EQ(0, layer.Build(ArgumentOf(SM_FIXEDSLCNUM_SLICE, 2, {6, 6})));
  uint16_t* map = layer.get()->sSliceEncCtx.pOverallMbMap;
  // The mark 7 is a number neither cut would give. It is needed besides the pointer check because
  // a freed and reallocated map could come back at the same address.
  map[0] = 7;
  ASSERT_EQ(0, layer.Build(ArgumentOf(SM_FIXEDSLCNUM_SLICE, 3, {4, 4, 4})));
  EXPECT_EQ(map, layer.get()->sSliceEncCtx.pOverallMbMap);
  EXPECT_EQ(7, SliceIdOfMb(layer.get(), 0)) << "the map was rebuilt";
  ASSERT_EQ(0, layer.Build(ArgumentOf(SM_RASTER_SLICE, 3)));
  EXPECT_EQ(0, SliceIdOfMb(layer.get(), 0)) << "a new mode builds a new map";
  EXPECT_EQ(2, SliceIdOfMb(layer.get(), 11));
}

// Every failing call here returns before the allocation: a zero constraint, an unknown mode, a
// zero width, a missing segment and a missing layer.
TEST(SliceSegmentTest, BadArgumentsBuildNoMap) {
  MappedLayer layer(4, 3);
  SSliceArgument size_limited = ArgumentOf(SM_SIZELIMITED_SLICE, 1);
  size_limited.uiSliceSizeConstraint = 0;
  EXPECT_EQ(1, layer.Build(size_limited));
  EXPECT_EQ(1, layer.Build(ArgumentOf(5, 1)));
  EXPECT_EQ(nullptr, layer.get()->sSliceEncCtx.pOverallMbMap);
  EXPECT_EQ(-1, SliceIdOfMb(layer.get(), 0));
  const SSliceArgument single = ArgumentOf(SM_SINGLE_SLICE, 1);
  EXPECT_EQ(1, BuildSliceSegment(&layer.get()->sSliceEncCtx, layer.memory(), &single, 0, 3));
  EXPECT_EQ(1, BuildSliceSegment(nullptr, layer.memory(), &single, 4, 3));
  EXPECT_EQ(1, InitSlicePEncCtx(nullptr, layer.memory(), 4, 3, &single));
}

TEST(SliceSegmentTest, MapThatCannotBeAllocatedFailsTheLayer) {
  if (!wels_test::ScopedFailingHeap::Available()) GTEST_SKIP() << "sanitizer malloc";
  MappedLayer layer(40, 30);
  int32_t result = 0;
  {
    // The layer and its vectors were made before the heap starts failing, so the map is the
    // allocation at stake. The scope ends before the expectations, which may allocate.
    wels_test::ScopedFailingHeap heap;
    result = layer.Build(ArgumentOf(SM_SINGLE_SLICE, 1));
  }
  EXPECT_EQ(1, result);
  EXPECT_EQ(nullptr, layer.get()->sSliceEncCtx.pOverallMbMap);
  EXPECT_EQ(0u, layer.memory()->GetMemoryUsage());
}

TEST(SliceSegmentTest, RangesOfEachMode) {
  MappedLayer layer(4, 3);
  const struct {
    SSliceArgument argument;
    int32_t slices;
    std::vector<int32_t> first, count;
    int32_t result;
  } kCases[] = {
      {ArgumentOf(SM_SINGLE_SLICE, 1), 1, {0}, {12}, 0},
      {ArgumentOf(SM_RASTER_SLICE, 3), 3, {0, 4, 8}, {4, 4, 4}, 0},
      {ArgumentOf(SM_RASTER_SLICE, 2, {5, 7}), 2, {0, 5}, {5, 7}, 0},
      {ArgumentOf(SM_FIXEDSLCNUM_SLICE, 3, {2, 4, 6}), 3, {0, 2, 6}, {2, 4, 6}, 0},
      {ArgumentOf(SM_SIZELIMITED_SLICE, 35), 2, {0, 0}, {12, 12}, 0},
      {ArgumentOf(SM_FIXEDSLCNUM_SLICE, 3, {6, 6, 6}), 3, {0, 6}, {6, 6}, 4},  // run past the picture
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.argument.uiSliceMode << ", " << c.slices << " slices");
    // One layer serves all cases, so the second raster case keeps the map of the first, having the
    // same sizes and mode. The ranges still differ, because SetupSliceRanges reads the counts from
    // the argument and just the picture size from the layer.
    ASSERT_EQ(0, layer.Build(c.argument));
    EXPECT_EQ(c.result, SetupSliceRanges(layer.get(), &c.argument, c.slices));
    // The last case lists two entries because its third run would start at 12 in a picture of 12:
    // the result is 4, with the first two ranges already written. The LoadSliceRange check after
    // the loop reads the second of them.
    for (size_t i = 0; i < c.first.size(); ++i) {
      EXPECT_EQ(c.first[i], layer.get()->pFirstMbIdxOfSlice[i]) << i;
      EXPECT_EQ(c.count[i], layer.get()->pCountMbNumInSlice[i]) << i;
    }
  }
  SSlice slice = {};
  EXPECT_EQ(0, LoadSliceRange(layer.get(), &slice, 1));
  EXPECT_EQ(6, slice.sSliceHeaderExt.sSliceHeader.iFirstMbInSlice);
  EXPECT_EQ(6, slice.iSliceMbNum);
  EXPECT_EQ(4, LoadSliceRange(layer.get(), nullptr, 0));
  EXPECT_EQ(4, LoadSliceRange(nullptr, &slice, 0));
}

// Every mode at two sizes: each macroblock in one slice, slices as raster
// runs that the walk covers, and neighbour flags that never cross a slice.
TEST(SliceSegmentTest, EveryModeCutsRasterRunsWithSliceLocalNeighbours) {
  for (const auto& size : {std::pair<int32_t, int32_t>{40, 23}, {86, 48}}) {
    const int32_t cols = size.first;
    const int32_t rows = size.second;
    const int32_t mbs = cols * rows;
    SSliceArgument fixed = ArgumentOf(SM_FIXEDSLCNUM_SLICE, 7);
    ASSERT_TRUE(SplitMbsEvenly(mbs, &fixed));
    SSliceArgument by_units = ArgumentOf(SM_FIXEDSLCNUM_SLICE, 4);
    ASSERT_TRUE(SplitMbsByRowUnits(cols, rows, &by_units));
    // 100 + 1 + 700 + 33 is 834, so the list as written covers neither picture (920 and 4128
    // macroblocks).
    SSliceArgument listed = ArgumentOf(SM_RASTER_SLICE, 0, {100, 1, 700, 33});
    ASSERT_TRUE(NormaliseRasterSliceMbNum(mbs, &listed));
    std::vector<SSliceArgument> arguments = {ArgumentOf(SM_SINGLE_SLICE, 1), fixed, by_units, listed,
                                             ArgumentOf(SM_SIZELIMITED_SLICE, 35)};
    // One slice per row fits 23 rows, but 48 rows are more than the 35 slices allowed.
    if (rows <= kMaxSlicesNum) arguments.push_back(ArgumentOf(SM_RASTER_SLICE, rows));
    for (const SSliceArgument& argument : arguments) {
      SCOPED_TRACE(testing::Message() << cols << "x" << rows << " mode " << argument.uiSliceMode << " with "
                                      << argument.uiSliceNum << " slices");
      MappedLayer layer(cols, rows);
      ASSERT_EQ(0, layer.Build(argument));
      const int32_t slices = SliceCountInFrame(layer.get());
      EXPECT_EQ(-1, SliceIdOfMb(layer.get(), -1));
      EXPECT_EQ(-1, SliceIdOfMb(layer.get(), mbs));

      // Walk each slice from its first macroblock: together the walks visit
      // every macroblock exactly once.
      std::vector<int32_t> visits(mbs, 0);
      int32_t previous_slice = -1;
      for (int32_t mb = 0; mb < mbs; ++mb) {
        const int32_t slice = SliceIdOfMb(layer.get(), mb);
        ASSERT_GE(slice, 0);
        if (argument.uiSliceMode != SM_SIZELIMITED_SLICE) {
          ASSERT_LT(slice, slices);
        }
        if (slice == previous_slice) continue;
        // Numbers may change only upwards along the raster. A slice interrupted by another would
        // come back with a number not above the previous one and fail here.
        ASSERT_GT(slice, previous_slice) << "slice " << slice << " is not one run";
        previous_slice = slice;
        for (int32_t k = mb; k != -1; k = NextMbInSlice(layer.get(), k)) {
          ++visits[k];
          EXPECT_EQ(slice, SliceIdOfMb(layer.get(), k));
        }
      }
      EXPECT_EQ(std::vector<int32_t>(mbs, 1), visits);

      layer.SetAllNeighbourFlags();
      for (int32_t mb = 0; mb < mbs; ++mb) {
        const SMB& m = layer.mbs()[mb];
        const int32_t id = SliceIdOfMb(layer.get(), mb);
        EXPECT_EQ(id, m.uiSliceId);
        // Existence is settled from row and column, since in column 0 of a lower row the index mb
        // - 1 is a real macroblock, the end of the row above, possibly in the same slice.
        const struct {
          uint8_t flag;
          bool exists;
          int32_t neighbour;
        } kNeighbours[] = {
            {LEFT_MB_POS, m.iMbCol > 0, mb - 1},
            {TOP_MB_POS, m.iMbRow > 0, mb - cols},
            {TOPLEFT_MB_POS, m.iMbRow > 0 && m.iMbCol > 0, mb - cols - 1},
            {TOPRIGHT_MB_POS, m.iMbRow > 0 && m.iMbCol < cols - 1, mb - cols + 1},
        };
        for (const auto& n : kNeighbours) {
          const bool available = n.exists && SliceIdOfMb(layer.get(), n.neighbour) == id;
          ASSERT_EQ(available, (m.uiNeighbourFlags & n.flag) != 0) << "macroblock " << mb << " flag " << int{n.flag};
        }
      }
    }
  }
}

TEST(SliceSegmentTest, NewRunLengthsRewriteMapAndRanges) {
  MappedLayer layer(4, 3);
  const SSliceArgument argument = ArgumentOf(SM_FIXEDSLCNUM_SLICE, 3, {4, 4, 4});
  ASSERT_EQ(0, layer.Build(argument));
  // ApplySliceRunLengths compares with the count array, so the ranges must be filled first;
  // otherwise the equal runs below would count as a change.
  ASSERT_EQ(0, SetupSliceRanges(layer.get(), &argument, 3));
  const int32_t same[3] = {4, 4, 4};
  EXPECT_EQ(1, ApplySliceRunLengths(layer.get(), same));
  const int32_t runs[3] = {2, 7, 3};
  EXPECT_EQ(0, ApplySliceRunLengths(layer.get(), runs));
  const int32_t expected_map[12] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2};
  for (int32_t mb = 0; mb < 12; ++mb) EXPECT_EQ(expected_map[mb], SliceIdOfMb(layer.get(), mb)) << mb;
  EXPECT_EQ(9, layer.get()->pFirstMbIdxOfSlice[2]);
  EXPECT_EQ(7, layer.get()->pCountMbNumInSlice[1]);
  const int32_t too_long[3] = {10, 10, 10};
  EXPECT_EQ(0, ApplySliceRunLengths(layer.get(), too_long)) << "runs past the picture stop at its end";
  // Slice 0 takes 0 to 9 and slice 1 the two left over.
  EXPECT_EQ(1, SliceIdOfMb(layer.get(), 11));
}

// A size-limited slice cut before macroblock `first`: the refreshed flags
// equal flags computed afresh for the whole picture.
TEST(SliceSegmentTest, RefreshAfterANewBoundaryMatchesAFreshComputation) {
  // 24 and 47 lie inside a row of 10 and need the extra macroblock for the top-left flag, so their
  // refresh ends before 35 and 58; 30 opens a row and ends before 40.
  for (int32_t first : {24, 30, 47}) {
    MappedLayer layer(10, 6);
    ASSERT_EQ(0, layer.Build(ArgumentOf(SM_SIZELIMITED_SLICE, 35)));
    layer.SetAllNeighbourFlags();
    uint16_t* map = layer.get()->sSliceEncCtx.pOverallMbMap;
    // The refresh reads its slice number from the map entry at first, so the map is changed before
    // the call.
    for (int32_t mb = first; mb < 60; ++mb) map[mb] = 1;
    RefreshNeighbourFlagsAfterBoundary(layer.get(), layer.mbs(), first, 59);
    // Copied out now, because the full computation below writes over the same macroblocks.
    std::vector<uint8_t> refreshed;
    for (int32_t mb = 0; mb < 60; ++mb) refreshed.push_back(layer.mbs()[mb].uiNeighbourFlags);
    layer.SetAllNeighbourFlags();
    for (int32_t mb = 0; mb < 60; ++mb) {
      EXPECT_EQ(layer.mbs()[mb].uiNeighbourFlags, refreshed[mb]) << "boundary at " << first << ", mb " << mb;
    }
  }
}

}  // namespace
}  // namespace wels
