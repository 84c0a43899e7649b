#include "webrtc/modules/congestion_controller/send_time_history.h"

#include <gtest/gtest.h>

#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr int64_t kAgeLimitMs = 60000;

class SendTimeHistoryTest : public ::testing::Test {
 protected:
  void Add(uint16_t sequence_number, size_t size) {
    history_.AddAndRemoveOld(
        SentPacketFeedback(clock_.TimeInMilliseconds(), sequence_number, size, 0, 0, PacedPacketInfo()));
  }
  bool Has(uint16_t sequence_number) {
    SentPacketFeedback record(SentPacketFeedback::kNotReceived, sequence_number);
    return history_.GetFeedback(&record, false);
  }

  SimulatedClock clock_{1000000};
  SendTimeHistory history_{&clock_, kAgeLimitMs};
};

TEST_F(SendTimeHistoryTest, EntryAsOldAsTheLimitSurvivesOneMillisecondOlderGoes) {
  Add(1, 100);
  clock_.AdvanceTimeMilliseconds(kAgeLimitMs);
  Add(2, 100);
  EXPECT_TRUE(Has(1));
  clock_.AdvanceTimeMilliseconds(1);
  Add(3, 100);
  EXPECT_FALSE(Has(1));
  EXPECT_TRUE(Has(2));
  EXPECT_EQ(2u, history_.size());
}

TEST_F(SendTimeHistoryTest, LookupAcrossTheWrapFindsEachEntry) {
  Add(65535, 10);
  Add(0, 20);
  SentPacketFeedback first(500, 65535);
  SentPacketFeedback second(600, 0);
  ASSERT_TRUE(history_.GetFeedback(&first, true));
  ASSERT_TRUE(history_.GetFeedback(&second, true));
  EXPECT_EQ(10u, first.payload_size);
  EXPECT_EQ(20u, second.payload_size);
  EXPECT_EQ(500, first.arrival_time_ms);
  EXPECT_EQ(600, second.arrival_time_ms);
  EXPECT_EQ(0u, history_.size());
}

TEST_F(SendTimeHistoryTest, SendTimeIsStampedOnlyOnStoredEntries) {
  Add(7, 100);
  EXPECT_TRUE(history_.OnSentPacket(7, 1234));
  EXPECT_FALSE(history_.OnSentPacket(8, 1234));
  SentPacketFeedback record(2000, 7);
  ASSERT_TRUE(history_.GetFeedback(&record, false));
  EXPECT_EQ(1234, record.send_time_ms);
  EXPECT_EQ(clock_.TimeInMilliseconds(), record.creation_time_ms);
}

TEST_F(SendTimeHistoryTest, UnknownNumberLeavesTheRecordUnchanged) {
  Add(7, 100);
  SentPacketFeedback record(2000, 9);
  record.payload_size = 55;
  EXPECT_FALSE(history_.GetFeedback(&record, true));
  EXPECT_EQ(55u, record.payload_size);
  EXPECT_EQ(-1, record.send_time_ms);
}

TEST_F(SendTimeHistoryTest, SecondAdditionUnderTheSameNumberKeepsTheFirst) {
  Add(7, 100);
  Add(7, 200);
  SentPacketFeedback record(2000, 7);
  ASSERT_TRUE(history_.GetFeedback(&record, true));
  EXPECT_EQ(100u, record.payload_size);
}

}  // namespace
}  // namespace webrtc
