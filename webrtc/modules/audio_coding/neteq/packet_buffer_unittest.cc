/*
 * Tests the packet buffer through its public calls: ordering across the timestamp wrap, equal
 * timestamps, flushing, discarding, sample counting and waiting time. Most tests share a fixture
 * with room for ten packets and build their input with MakePacket. The last test drives
 * InsertPacketList with a real decoder database and carries the payload-type state from step to
 * step. Several tables run against one buffer without resetting it, so the order of their rows
 * matters.
 */
#include "webrtc/modules/audio_coding/neteq/packet_buffer.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/audio_coding/neteq/test/fake_audio_decoder.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

// The single payload byte keeps the packet from being Empty(), which InsertPacket would reject. No
// frame is set, so tests that need a duration add one themselves.
NetEqPacket MakePacket(uint32_t timestamp, uint16_t sequence_number, uint8_t payload_type = 0,
                       NetEqPacket::Priority priority = {0, 0}) {
  NetEqPacket packet;
  packet.timestamp = timestamp;
  packet.sequence_number = sequence_number;
  packet.payload_type = payload_type;
  packet.priority = priority;
  const uint8_t byte = 0x55;
  packet.payload.SetData(&byte, 1);
  return packet;
}

// Drains the buffer while reading it, so checks on its contents must come before this call.
std::vector<uint32_t> Timestamps(NetEqPacketBuffer* buffer) {
  std::vector<uint32_t> out;
  while (auto packet = buffer->GetNextPacket()) out.push_back(packet->timestamp);
  return out;
}

class PacketBufferTest : public ::testing::Test {
 protected:
  // Declared before the buffer that borrows it, so it is built first and destroyed last.
  TickTimer tick_timer_;
  NetEqPacketBuffer buffer_{10, &tick_timer_};
};

TEST_F(PacketBufferTest, KeepsPlayoutOrderWhateverTheArrivalOrder) {
  // 0xFFFFFF60 is 160 below the wrap, which puts it 260 samples before 100 in playout order
  // although it is the largest number here.
  const uint32_t arrivals[] = {300, 100, 0xFFFFFF60u, 200, 500, 400};
  uint16_t sequence = 7;
  for (uint32_t t : arrivals) EXPECT_EQ(NetEqPacketBuffer::kOK, buffer_.InsertPacket(MakePacket(t, sequence++)));
  EXPECT_EQ(6u, buffer_.NumPacketsInBuffer());
  uint32_t next = 0;
  EXPECT_EQ(NetEqPacketBuffer::kOK, buffer_.NextTimestamp(&next));
  EXPECT_EQ(0xFFFFFF60u, next);  // Before 100 across the wrap: at the front.
  EXPECT_EQ(NetEqPacketBuffer::kInvalidPointer, buffer_.NextTimestamp(nullptr));
  // A plain unsigned compare: the wrapped front packet counts as higher.
  EXPECT_EQ(NetEqPacketBuffer::kOK, buffer_.NextHigherTimestamp(250, &next));
  EXPECT_EQ(0xFFFFFF60u, next);
  // One above the largest stored value, so no packet passes the unsigned compare.
  EXPECT_EQ(NetEqPacketBuffer::kNotFound, buffer_.NextHigherTimestamp(0xFFFFFF61u, &next));
  EXPECT_EQ((std::vector<uint32_t>{0xFFFFFF60u, 100, 200, 300, 400, 500}), Timestamps(&buffer_));
  // The buffer was drained by Timestamps() just above, so these calls exercise the empty results.
  EXPECT_EQ(NetEqPacketBuffer::kBufferEmpty, buffer_.NextTimestamp(&next));
  EXPECT_EQ(NetEqPacketBuffer::kBufferEmpty, buffer_.DiscardNextPacket());
  EXPECT_FALSE(buffer_.GetNextPacket());
}

TEST_F(PacketBufferTest, EqualTimestampsKeepTheHigherPriorityWhicheverArrivesFirst) {
  struct Case {
    NetEqPacket::Priority first;
    NetEqPacket::Priority second;
    NetEqPacket::Priority kept;
  };
  // Both packets share timestamp and sequence number, leaving priority to decide. In the second
  // row the new packet sorts first and evicts the old one; in the third, codec level 0 beats 1
  // despite the larger red level. Equal priorities keep the packet already stored.
  const Case cases[] = {
      {{0, 0}, {0, 1}, {0, 0}},
      {{0, 1}, {0, 0}, {0, 0}},
      {{1, 0}, {0, 2}, {0, 2}},
      {{0, 2}, {0, 2}, {0, 2}},
  };
  for (const Case& c : cases) {
    buffer_.Flush();
    buffer_.InsertPacket(MakePacket(160, 1, 0, c.first));
    buffer_.InsertPacket(MakePacket(160, 1, 0, c.second));
    // A neighbour with another timestamp must be left alone, hence two packets in total.
    buffer_.InsertPacket(MakePacket(320, 2));
    // Must be an ASSERT, because PeekNextPacket() returns null on an empty buffer and is
    // dereferenced next.
    ASSERT_EQ(2u, buffer_.NumPacketsInBuffer());
    EXPECT_TRUE(buffer_.PeekNextPacket()->priority == c.kept);
  }
}

TEST_F(PacketBufferTest, AFullBufferIsFlushedKeepingTheNewPacket) {
  kiv_test::CapturingLogSink log;
  // The size is checked before inserting, so the tenth packet sees nine stored and still fits. The
  // eleventh sees ten and triggers the flush.
  for (uint16_t i = 0; i < 10; ++i) ASSERT_EQ(NetEqPacketBuffer::kOK, buffer_.InsertPacket(MakePacket(i * 160u, i)));
  EXPECT_EQ(NetEqPacketBuffer::kFlushed, buffer_.InsertPacket(MakePacket(1600, 10)));
  EXPECT_EQ(1u, buffer_.NumPacketsInBuffer());
  EXPECT_EQ(1600u, buffer_.PeekNextPacket()->timestamp);
  EXPECT_EQ(1, log.CountExact("NetEQPackets buffer flushed"));

  // A packet with neither payload nor frame is refused before the fullness check, so it cannot
  // cause a flush.
  EXPECT_EQ(NetEqPacketBuffer::kInvalidPacket, buffer_.InsertPacket(NetEqPacket()));
  EXPECT_EQ(1, log.CountExact("InsertPacket invalid packet"));
  EXPECT_EQ(1u, buffer_.NumPacketsInBuffer());
}

TEST_F(PacketBufferTest, ALoweredMaximumKeepsPacketsUntilTheNextInsert) {
  // A separate buffer is needed, as the fixture's limit of ten would flush long before 80 packets.
  NetEqPacketBuffer big(100, &tick_timer_);
  for (uint16_t i = 0; i < 80; ++i) big.InsertPacket(MakePacket(i * 160u, i));
  // Created at info level because the size change is logged with LS_INFO.
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  big.SetMaxNumberOfPackets(50);
  EXPECT_EQ(1, log.CountExact("NetEQPackets max buf size changed: 100->50, curSize=80"));
  EXPECT_EQ(80u, big.NumPacketsInBuffer());
  int count = 0, maximum = 0;
  big.BufferStat(&count, &maximum);
  EXPECT_EQ(80, count);
  EXPECT_EQ(50, maximum);
  // 80 stored packets against a maximum of 50 drop them all, not just the surplus 30.
  EXPECT_EQ(NetEqPacketBuffer::kFlushed, big.InsertPacket(MakePacket(80 * 160u, 80)));
  EXPECT_EQ(1u, big.NumPacketsInBuffer());
}

TEST_F(PacketBufferTest, DiscardOldPacketsStopsAtTheFirstPacketThatIsNotOld) {
  for (uint32_t t : {1000u, 2000u, 3000u, 4000u}) buffer_.InsertPacket(MakePacket(t, 0));
  struct Case {
    uint32_t limit;
    uint32_t horizon;
    int discarded;
    uint32_t next;
  };
  // Rows run in sequence on the same four packets. In the third, the horizon reaches back to 500,
  // so 1000 and 2000 both go. The last removes 3000 and 4000 and leaves the buffer empty.
  const Case cases[] = {
      {1000, 0, 0, 1000},     // Equal to the limit: not old.
      {2500, 1000, 0, 1000},  // 1000 is beyond the horizon: kept, and the walk stops.
      {2500, 2000, 2, 3000},
      {0x80000000u + 3001u, 0, 0, 3000},  // More than half the range ahead: behind, not older.
      {4001, 0, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.discarded, buffer_.DiscardOldPackets(c.limit, c.horizon)) << c.limit;
    // Reset for each row because NextTimestamp() writes nothing on an empty buffer, which is why
    // the last row expects 0.
    uint32_t next = 0;
    buffer_.NextTimestamp(&next);
    EXPECT_EQ(c.next, next) << c.limit;
  }
  EXPECT_TRUE(buffer_.Empty());
}

TEST_F(PacketBufferTest, NumSamplesCountsPrimaryFramesAndCarriesTheLastDuration) {
  NetEqPacket raw = MakePacket(0, 0);  // No frame: counts the last length.
  NetEqPacket framed = MakePacket(480, 1);
  framed.frame = std::make_unique<test::FakeEncodedFrame>(960);
  NetEqPacket redundant = MakePacket(1440, 2, 0, {0, 1});
  redundant.frame = std::make_unique<test::FakeEncodedFrame>(480);
  NetEqPacket raw_after = MakePacket(2400, 3);
  buffer_.InsertPacket(std::move(raw));
  buffer_.InsertPacket(std::move(framed));
  buffer_.InsertPacket(std::move(redundant));
  buffer_.InsertPacket(std::move(raw_after));
  // The first packet takes the 480 passed in, and the framed one adds 960 and becomes the last
  // duration. The redundant copy is skipped without changing it, so the final raw packet counts
  // 960 again: 2400 in all.
  EXPECT_EQ(480u + 960u + 0u + 960u, buffer_.NumSamplesInBuffer(480));
  buffer_.DiscardPacketsWithPayloadType(0);
  EXPECT_TRUE(buffer_.Empty());
}

TEST_F(PacketBufferTest, PacketsWaitFromTheirInsertion) {
  buffer_.InsertPacket(MakePacket(0, 0));
  // The stopwatch starts at insertion and leaves with the packet, so two ticks in between give an
  // elapsed count of two.
  tick_timer_.Increment();
  tick_timer_.Increment();
  auto packet = buffer_.GetNextPacket();
  ASSERT_TRUE(packet && packet->waiting_time);
  EXPECT_EQ(2u, packet->waiting_time->ElapsedTicks());
}

TEST(PacketBufferListTest, PayloadTypeChangesFlushBeforeInserting) {
  auto factory = rtc::scoped_refptr<test::CountingDecoderFactory>(
      new rtc::RefCountedObject<test::CountingDecoderFactory>());
  DecoderDatabase db(factory);
  // Speech types 0 and 8 run at 8 kHz and 96 at 16 kHz; comfort noise is 13 at 8 kHz and 98 at 16
  // kHz. That allows a change of type and a mismatch of rate to be tested separately.
  ASSERT_EQ(0, db.RegisterPayload(0, AudioSdpFormat("PCMU", 8000, 1)));
  ASSERT_EQ(0, db.RegisterPayload(8, AudioSdpFormat("PCMA", 8000, 1)));
  ASSERT_EQ(0, db.RegisterPayload(96, AudioSdpFormat("L16", 16000, 1)));
  ASSERT_EQ(0, db.RegisterPayload(13, AudioSdpFormat("CN", 8000, 1)));
  ASSERT_EQ(0, db.RegisterPayload(98, AudioSdpFormat("CN", 16000, 1)));
  ASSERT_EQ(0, db.RegisterPayload(101, AudioSdpFormat("telephone-event", 8000, 1)));
  TickTimer tick_timer;
  NetEqPacketBuffer buffer(10, &tick_timer);
  std::optional<uint8_t> speech, cng;

  struct Step {
    std::vector<uint8_t> payload_types;
    int result;
    size_t packets_after;
    std::optional<uint8_t> speech_after;
    std::optional<uint8_t> cng_after;
  };
  // Buffer and types carry over between rows. In the sixth, speech is unset after the previous
  // flush, so the rate mismatch alone causes the flush. In the seventh, the first packet of type 8
  // flushes and the second is simply added, yet the list still reports kFlushed with two packets
  // left.
  const Step steps[] = {
      {{0, 0}, NetEqPacketBuffer::kOK, 2, 0, std::nullopt},
      {{101}, NetEqPacketBuffer::kOK, 3, 0, std::nullopt},  // DTMF changes nothing.
      {{13}, NetEqPacketBuffer::kOK, 4, 0, 13},               // First CN: no flush.
      {{0}, NetEqPacketBuffer::kOK, 5, 0, 13},                // Same rate as the CN.
      {{98}, NetEqPacketBuffer::kFlushed, 1, std::nullopt, 98},  // Other CN: flush, speech cleared.
      {{0}, NetEqPacketBuffer::kFlushed, 1, 0, std::nullopt},   // CN 16 kHz vs PCMU 8 kHz.
      {{8, 8}, NetEqPacketBuffer::kFlushed, 2, 8, std::nullopt},  // Speech type change.
      {{96}, NetEqPacketBuffer::kFlushed, 1, 96, std::nullopt},
  };
  uint16_t sequence = 0;
  for (const Step& step : steps) {
    NetEqPacketList list;
    for (uint8_t pt : step.payload_types) {
      // A distinct timestamp for each packet keeps the equal-timestamp rule from dropping any, so
      // the expected counts depend on flushes alone.
      list.push_back(MakePacket(sequence * 160u, sequence, pt));
      ++sequence;
    }
    EXPECT_EQ(step.result, buffer.InsertPacketList(&list, db, &speech, &cng)) << sequence;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(step.packets_after, buffer.NumPacketsInBuffer()) << sequence;
    EXPECT_EQ(step.speech_after, speech) << sequence;
    EXPECT_EQ(step.cng_after, cng) << sequence;
  }

  // An invalid packet ends the list and drops the rest.
  NetEqPacketList list;
  list.push_back(MakePacket(100000, 500, 96));
  list.emplace_back();
  // Matches the current speech type. The default type 0 would flush the buffer before the insert
  // failed, and the count below would be 0.
  list.back().payload_type = 96;
  list.push_back(MakePacket(100320, 502, 96));
  EXPECT_EQ(NetEqPacketBuffer::kInvalidPacket, buffer.InsertPacketList(&list, db, &speech, &cng));
  EXPECT_TRUE(list.empty());
  // One packet from the last step plus the one at 100000; the valid packet behind the invalid one
  // was never inserted.
  EXPECT_EQ(2u, buffer.NumPacketsInBuffer());
}

}  // namespace
}  // namespace webrtc
