#include "codec/common/level_limits.h"

#include <string.h>

#include "codec/common/h264_tables.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// The two fields of an encoder layer the raise reads and writes.
struct Layer {
  int32_t iMaxSpatialBitrate;
  uint32_t uiLevelIdc;
};

const SWelsLevelLimit* EntryOf(uint32_t level_idc) {
  for (const SWelsLevelLimit& entry : g_ksWelsLevelLimits)
    if (entry.uiLevelIdc == level_idc)
      return &entry;
  return nullptr;
}

TEST(LevelLimitsTest, SeventeenEntriesInTableOrderWithTheirLimits) {
  static const uint32_t kOrder[kLevelLimitCount] = {10, 9, 11, 12, 13, 20, 21, 22, 30, 31, 32, 40, 41, 42, 50, 51, 52};
  for (int k = 0; k < kLevelLimitCount; ++k) {
    const SWelsLevelLimit& e = g_ksWelsLevelLimits[k];
    const int32_t* row = g_kiLevelLimitRows[k];
    EXPECT_EQ(e.uiLevelIdc, kOrder[k]);
    EXPECT_EQ(e.uiMaxMbRate, static_cast<uint32_t>(row[1]));
    EXPECT_EQ(e.uiMaxFrameMbs, static_cast<uint32_t>(row[2]));
    EXPECT_EQ(e.uiMaxDpbSizeMbs, static_cast<uint32_t>(row[3]));
    EXPECT_EQ(e.uiMaxBitrate, static_cast<uint32_t>(row[4]));
    EXPECT_EQ(e.uiMaxCpbSize, static_cast<uint32_t>(row[5]));
    EXPECT_EQ(e.iMinVerticalMv, row[6]);
    EXPECT_EQ(e.iMaxVerticalMv, row[7]);
    EXPECT_EQ(e.uiMinCompressRatio, row[8]);
    EXPECT_EQ(e.uiMaxMvsPerTwoMbs, row[9] < 0 ? 32767 : row[9]);
  }
  // A few limits as the table states them, and the record's word layout.
  EXPECT_EQ(EntryOf(30)->uiMaxBitrate, 10000u);
  EXPECT_EQ(EntryOf(30)->uiMaxMvsPerTwoMbs, 32);
  EXPECT_EQ(EntryOf(9)->uiMaxCpbSize, 350u);
  EXPECT_EQ(EntryOf(52)->uiMaxMbRate, 2073600u);
  EXPECT_EQ(EntryOf(31)->iMinVerticalMv, -2048);
  uint32_t words[8];
  memcpy(words, EntryOf(10), sizeof words);
  EXPECT_EQ(words[6], 0x00ffff00u);      // -256 low, 255 high
  EXPECT_EQ(words[7], (32767u << 16) | 2);  // MinCR low, MaxMvsPer2Mb high
}

TEST(LevelLimitsTest, RaiseWalksToTheFirstLevelCoveringTheBitrate) {
  struct Case {
    uint32_t from;
    int32_t bitrate;
    int32_t result;
    uint32_t level;
  };
  const Case cases[] = {
      {30, 12000000, 0, 30},   // exactly 10000 x 1200: strictly greater only
      {30, 12000001, 0, 31},   // 14000 x 1200 covers it
      {10, 100000, 0, 9},      // 64 x 1200 exceeded, level 1b's 128 x 1200 covers
      {10, 76800, 0, 10},
      {10, 153601, 0, 11},
      {20, 288000000, 0, 51},  // 240000 x 1200 exactly, at 5.1
      {51, 288000001, 1, 51},  // the next entry is 5.2: layer unchanged
      {42, 288000001, 1, 42},
      {52, 288000001, 1, 52},  // from the last entry: the walk ends there
  };
  for (const Case& c : cases) {
    Layer layer{c.bitrate, c.from};
    EXPECT_EQ(WelsAdjustLevelForBitrate(&layer, EntryOf(c.from)), c.result) << c.from << " " << c.bitrate;
    EXPECT_EQ(layer.uiLevelIdc, c.level) << c.from << " " << c.bitrate;
  }
}

}  // namespace
}  // namespace wels
