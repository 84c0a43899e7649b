/*
 * Runs the unit list through creation, growth, refusal and replacement, and the start code search
 * through short byte patterns. The list tests share a fixture that destroys the list after each
 * test and then expects the allocator to report no memory in use, so a block lost on an error path
 * fails the test that lost it.
 */
#include "codec/decoder/nal_unit_list.h"

#include <vector>

#include "gtest/gtest.h"

namespace wels {
namespace {

class NalUnitListTest : public testing::Test {
 protected:
  // Also runs after tests that end without a list, since destroying a null list returns 0.
  void TearDown() override {
    EXPECT_EQ(0, DestroyNalUnitList(&list_, &memory_));
    EXPECT_EQ(nullptr, list_);
    EXPECT_EQ(0u, memory_.GetMemoryUsage()) << "every block freed";
  }
  CMemoryAlign memory_{16};
  NalUnitList* list_ = nullptr;
};

// Capacity stays at 32 for the first 32 units; the call with i = 32 finds the list full and adds
// 16. Each record gets its own timestamp, so a mixed-up pointer would show in the second loop.
TEST_F(NalUnitListTest, The33rdUnitGrowsTheListTo48KeepingRecordsInPlace) {
  ASSERT_EQ(0, CreateNalUnitList(&list_, 32, &memory_));
  std::vector<PNalUnit> units;
  for (int i = 0; i < 33; ++i) {
    PNalUnit unit = NextNalUnit(&list_, &memory_);
    ASSERT_NE(nullptr, unit);
    EXPECT_EQ(0, unit->sNalHeaderExt.sNalUnitHeader.eNalUnitType) << "handed out zeroed";
    unit->sNalHeaderExt.sNalUnitHeader.eNalUnitType = 1 + i % 5;
    unit->iTimeStamp = 1000 + i;
    units.push_back(unit);
    EXPECT_EQ(i < 32 ? 32u : 48u, list_->uiCapacity);
  }
  EXPECT_EQ(33u, list_->uiHandedOut);
  for (int i = 0; i < 33; ++i) {
    EXPECT_EQ(units[i], list_->ppUnits[i]) << "records stay at their addresses";
    EXPECT_EQ(1000 + i, list_->ppUnits[i]->iTimeStamp);
    EXPECT_EQ(1 + i % 5, list_->ppUnits[i]->sNalHeaderExt.sNalUnitHeader.eNalUnitType);
  }
}

TEST_F(NalUnitListTest, GrowthKeepsTheAccessUnitFields) {
  ASSERT_EQ(0, CreateNalUnitList(&list_, 4, &memory_));
  for (int i = 0; i < 3; ++i) ASSERT_NE(nullptr, NextNalUnit(&list_, &memory_));
  list_->uiUnitsInAu = 2;
  list_->uiLast = 1;
  list_->bCompleted = true;
  ASSERT_EQ(0, GrowNalUnitList(&list_, 4, 9, &memory_));
  EXPECT_EQ(9u, list_->uiCapacity);
  EXPECT_EQ(3u, list_->uiHandedOut);
  EXPECT_EQ(2u, list_->uiUnitsInAu);
  EXPECT_EQ(1u, list_->uiLast);
  EXPECT_TRUE(list_->bCompleted);
  // Entries 4 to 8 come from the new block and must point at records although none has been handed
  // out.
  for (uint32_t i = 0; i < 9; ++i) EXPECT_NE(nullptr, list_->ppUnits[i]);
}

// A capacity of 0, and a growth to the same or a smaller size, return 4 before anything is freed
// or allocated.
TEST_F(NalUnitListTest, RefusedCapacities) {
  EXPECT_EQ(4, CreateNalUnitList(&list_, 0, &memory_));
  EXPECT_EQ(nullptr, list_);
  ASSERT_EQ(0, CreateNalUnitList(&list_, 8, &memory_));
  NalUnitList* before = list_;
  EXPECT_EQ(4, GrowNalUnitList(&list_, 8, 8, &memory_));
  EXPECT_EQ(4, GrowNalUnitList(&list_, 8, 5, &memory_));
  EXPECT_EQ(before, list_);
  EXPECT_EQ(8u, list_->uiCapacity);
}

TEST_F(NalUnitListTest, AFailedGrowthLeavesTheOldListIntact) {
  ASSERT_EQ(0, CreateNalUnitList(&list_, 2, &memory_));
  PNalUnit first = NextNalUnit(&list_, &memory_);
  ASSERT_NE(nullptr, first);
  first->iTimeStamp = 77;
  // Equal usage afterwards shows that the failed growth kept nothing.
  const uint32_t usage = memory_.GetMemoryUsage();
  NalUnitList* before = list_;
  // So many records that the block size passes 32 bits: no block.
  EXPECT_EQ(1, GrowNalUnitList(&list_, 2, 0x40000000u, &memory_));
  EXPECT_EQ(before, list_);
  EXPECT_EQ(2u, list_->uiCapacity);
  EXPECT_EQ(1u, list_->uiHandedOut);
  EXPECT_EQ(77, list_->ppUnits[0]->iTimeStamp);
  EXPECT_EQ(usage, memory_.GetMemoryUsage());
  EXPECT_EQ(1, CreateNalUnitList(&list_, 0x40000000u, &memory_));
  EXPECT_EQ(nullptr, list_) << "the old list is destroyed first";
}

TEST_F(NalUnitListTest, RecreatingReplacesTheList) {
  ASSERT_EQ(0, CreateNalUnitList(&list_, 4, &memory_));
  ASSERT_NE(nullptr, NextNalUnit(&list_, &memory_));
  ASSERT_EQ(0, CreateNalUnitList(&list_, 6, &memory_));
  EXPECT_EQ(6u, list_->uiCapacity);
  EXPECT_EQ(0u, list_->uiHandedOut);
}

struct StartCodeCase {
  std::vector<uint8_t> bytes;
  int32_t offset;  // -1: none
};

// A single zero before 0x01 is not enough, and another byte restarts the count: in 0, 1, 0, 0, 1
// the match ends at offset 5. A start code at the very end still gives a non-null pointer, one
// past the last byte. The empty case never enters the search loop.
TEST(FindNalStartTest, ThreeAndFourByteStartCodes) {
  const StartCodeCase kCases[] = {
      {{0, 0, 1, 0x67}, 3},
      {{0, 0, 0, 1, 0x67}, 4},
      {{0x12, 0, 0, 0, 0, 1, 0x65}, 6},
      {{0, 1, 0, 0, 1}, 5},
      {{0, 0, 2, 0, 0, 1}, 6},
      {{0, 0, 1}, 3},
      {{0, 0, 0, 0}, -1},
      {{1, 0, 1, 0}, -1},
      {{}, -1},
  };
  for (const StartCodeCase& c : kCases) {
    int32_t offset = -1;
    const uint8_t* after = FindNalStart(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), &offset);
    if (c.offset < 0) {
      EXPECT_EQ(nullptr, after);
    } else {
      EXPECT_EQ(c.bytes.data() + c.offset, after);
      EXPECT_EQ(c.offset, offset);
    }
  }
}

}  // namespace
}  // namespace wels
