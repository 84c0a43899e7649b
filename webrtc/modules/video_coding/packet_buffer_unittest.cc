/*
 * Drives PacketBuffer through its public calls and checks the frames it hands out, the packets it
 * still holds and the text it logs. Packets come from PacketSequenceBuilder, from a small H.264
 * helper or from real x264 output, and go in singly, so a test controls their order exactly.
 * Completed frames land in a FrameCollector during the insertion or padding call that completes
 * them. A collected frame keeps its packets in the buffer; clearing the collector destroys the
 * frames and returns those packets, which several tests use as a step of its own. Time comes from
 * a simulated clock.
 */
#include "webrtc/modules/video_coding/packet_buffer.h"

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"
#include "webrtc/modules/video_coding/test/x264_access_units.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Owns the frames it receives, so their packets stay in the ring until `frames` is cleared or the
// collector is destroyed. Numbers reported as outside any frame are kept apart, in order of
// arrival.
class FrameCollector : public FrameAssembledCallback {
 public:
  void OnFrameAssembled(std::unique_ptr<FrameObject> frame) override {
    frames.push_back(std::move(frame));
  }
  void OnPacketOutsideFrames(uint16_t seq_num) override { outside_frames.push_back(seq_num); }
  std::vector<std::unique_ptr<FrameObject>> frames;
  std::vector<uint16_t> outside_frames;
};

class PacketBufferTest : public ::testing::Test {
 protected:
  // The buffer keeps the addresses of the clock and the collector, so both are declared before it.
  // Subclasses pass other ring sizes through the two arguments.
  explicit PacketBufferTest(size_t start_size = 32, size_t max_size = 4096)
      : buffer_(PacketBuffer::Create(&clock_, start_size, max_size, &collector_)) {}

  // Takes the packet by value: a caller that needs it again passes a copy, others move it in.
  bool Insert(ReceivedVideoPacket packet) { return buffer_->InsertPacket(std::move(packet)); }
  void InsertAll(std::vector<ReceivedVideoPacket> packets) {
    for (ReceivedVideoPacket& packet : packets) Insert(std::move(packet));
  }
  // One packet of a frame that is neither its first nor its last.
  ReceivedVideoPacket Middle(uint16_t seq_num, VideoFrameType type = VideoFrameType::kDelta) {
    PacketSequenceBuilder builder(seq_num);
    ReceivedVideoPacket packet = std::move(builder.Frame(3, FrameOptions())[1]);
    // The builder numbers a frame's packets in sequence, so index 1 came out as seq_num + 1 and is
    // set back here.
    packet.seq_num = seq_num;
    packet.frame_type = type;
    return packet;
  }
  // A codec header is answered just for a held packet, so its presence stands for the packet's.
  bool Holds(uint16_t seq_num) { return buffer_->GetCodecHeader(seq_num).has_value(); }
  std::vector<uint8_t> Bitstream(const FrameObject& frame) {
    std::vector<uint8_t> bytes(frame.size());
    // Fails the test when a packet of the frame has left the buffer, as the copy needs them all.
    EXPECT_TRUE(frame.GetBitstream(bytes.data()));
    return bytes;
  }

  // The start value is in microseconds, so the clock begins at 1000 ms. On destruction the buffer
  // handle goes first, but frames left in the collector hold references of their own and can still
  // return their packets.
  SimulatedClock clock_{1000000};
  FrameCollector collector_;
  rtc::scoped_refptr<PacketBuffer> buffer_;
};

TEST(SequenceNumberOrderTest, HalfwayTieGoesToTheLargerNumber) {
  struct Case {
    uint16_t a, b;
    bool a_ahead_of_b;
  };
  // Order follows the distance modulo 65536: 0 is one step past 65535 and so ahead of it. 40000
  // and 7232 lie exactly 32768 apart in both directions, and there the larger number wins.
  const Case kCases[] = {{1, 0, true},     {0, 65535, true}, {32768, 0, true}, {0, 32768, false},
                         {40000, 7232, true}, {7232, 40000, false}, {5, 5, false}};
  for (const Case& c : kCases) {
    EXPECT_EQ(c.a_ahead_of_b, IsNewerSequenceNumber(c.a, c.b)) << c.a << " " << c.b;
    EXPECT_EQ(c.a_ahead_of_b || c.a == c.b, IsNewerOrEqualSequenceNumber(c.a, c.b));
  }
  // The set must sort by age across the wrap, so 65534 comes before 0 although it is the larger
  // value.
  const std::set<uint16_t, OlderSequenceNumberFirst> across_wrap = {2, 65534, 0, 65535, 1};
  EXPECT_EQ((std::vector<uint16_t>{65534, 65535, 0, 1, 2}),
            std::vector<uint16_t>(across_wrap.begin(), across_wrap.end()));
}

TEST_F(PacketBufferTest, FindsFrameWhenItsFirstPacketArrivesLast) {
  PacketSequenceBuilder builder(100);
  FrameOptions options;
  std::vector<ReceivedVideoPacket> packets = builder.Frame(4, options, 7);
  // Two different counts show that the frame reports the largest one among its packets, here 3.
  packets[1].times_nacked = 3;
  packets[2].times_nacked = 1;
  // Inserts 103, 102 and 101. The marker packet is held from the start, yet no frame may appear
  // while 100 is missing.
  for (int i = 3; i >= 1; --i) EXPECT_TRUE(Insert(std::move(packets[i])));
  EXPECT_TRUE(collector_.frames.empty());
  EXPECT_TRUE(Insert(std::move(packets[0])));
  ASSERT_EQ(1u, collector_.frames.size());
  const FrameObject& frame = *collector_.frames[0];
  EXPECT_EQ(100, frame.first_seq_num());
  EXPECT_EQ(103, frame.last_seq_num());
  // Four packets of 7 bytes each.
  EXPECT_EQ(28u, frame.size());
  EXPECT_EQ(3, frame.times_nacked());
  EXPECT_TRUE(frame.delayed_by_retransmission());
}

TEST_F(PacketBufferTest, DuplicateIsAbsorbedAndChangesNothing) {
  PacketSequenceBuilder builder(7);
  std::vector<ReceivedVideoPacket> packets = builder.Frame(2, FrameOptions());
  ReceivedVideoPacket copy = packets[0];
  // Same sequence number but other bytes, so the bitstream tells which copy the buffer kept.
  copy.data.assign(10, 0xEE);
  EXPECT_TRUE(Insert(std::move(packets[0])));
  EXPECT_TRUE(Insert(std::move(copy)));
  EXPECT_TRUE(Insert(std::move(packets[1])));
  ASSERT_EQ(1u, collector_.frames.size());
  EXPECT_EQ(7, Bitstream(*collector_.frames[0])[0]);  // The first copy's bytes.
}

TEST_F(PacketBufferTest, RingGrowsOnCollisionAndKeepsBoth) {
  kiv_test::CapturingLogSink log;
  PacketSequenceBuilder builder(1);
  InsertAll(builder.Frame(33, FrameOptions(), 3));  // 33 collides with 1 in 32 slots.
  // In 64 slots the two no longer meet, since 33 % 64 is 33 and 1 stays at 1. The frame then holds
  // 33 packets of 3 bytes, 99 in all.
  EXPECT_TRUE(log.Contains("PacketBuffer size expanded to 64"));
  ASSERT_EQ(1u, collector_.frames.size());
  EXPECT_EQ(1, collector_.frames[0]->first_seq_num());
  EXPECT_EQ(99u, collector_.frames[0]->size());
}

TEST_F(PacketBufferTest, H264PacketStartsFrameOnlyWithFrameBeginFlag) {
  PacketSequenceBuilder builder(10);
  std::vector<ReceivedVideoPacket> packets = builder.Frame(1, FrameOptions());
  packets[0].video_header.h264.frame_begin_flag = false;
  // Makes sure the general first-packet flag is set, so that the H.264 flag alone can be what
  // holds the frame back.
  ASSERT_TRUE(packets[0].is_first_packet_in_frame);
  Insert(std::move(packets[0]));
  EXPECT_TRUE(collector_.frames.empty());

  // The builder goes on at 11. For a codec other than H.264 the general flag decides, so this
  // single packet is a frame.
  FrameOptions generic;
  generic.codec = kVideoCodecUnknown;
  packets = builder.Frame(1, generic);
  packets[0].video_header.h264.frame_begin_flag = false;  // Not read for other codecs.
  Insert(std::move(packets[0]));
  EXPECT_EQ(1u, collector_.frames.size());
}

// One H.264 packet of a single NAL unit, its frame begin flag as the
// depacketizer sets it.
ReceivedVideoPacket H264Unit(uint16_t seq_num, uint32_t timestamp, uint8_t nalu_type, bool begin,
                             bool marker) {
  ReceivedVideoPacket packet;
  packet.seq_num = seq_num;
  packet.timestamp = timestamp;
  packet.codec = kVideoCodecH264;
  packet.marker = marker;
  // Types 5 (IDR slice) and 7 (SPS) count as key. A PPS, SEI or delimiter is marked delta even
  // inside a key frame, so the packets of one frame can differ in type.
  packet.frame_type = nalu_type == 5 || nalu_type == 7 ? VideoFrameType::kKey : VideoFrameType::kDelta;
  // Set on every unit, so it cannot tell the tests where a frame begins; that rests on the begin
  // flag and the neighbouring packets.
  packet.is_first_packet_in_frame = true;
  packet.video_header.h264.frame_begin_flag = begin;
  packet.video_header.h264.nalus[0].type = nalu_type;
  packet.video_header.h264.nalus_length = 1;
  // Four bytes with the value of the unit type, so a frame's bytes show which packets went into it
  // and in what order.
  packet.data.assign(4, nalu_type);
  return packet;
}

// GStreamer's rtph264pay with config-interval -1 sends the parameter sets
// again before every IDR slice, each SPS setting the frame begin flag, and
// an access unit may open with a delimiter that sets none: the key frame
// is 100-109 and the delta frame 110-112 whatever order the packets come in
// and whether the frame before is still held.
TEST(PacketBufferAccessUnitTest, RepeatedParameterSetsAndDelimitersStayInTheirFrame) {
  const std::vector<ReceivedVideoPacket> sent = {
      H264Unit(100, 0, 7, true, false),    H264Unit(101, 0, 8, false, false),
      H264Unit(102, 0, 6, false, false),   H264Unit(103, 0, 7, true, false),
      H264Unit(104, 0, 8, false, false),   H264Unit(105, 0, 5, false, false),
      H264Unit(106, 0, 7, true, false),    H264Unit(107, 0, 8, false, false),
      H264Unit(108, 0, 5, false, false),   H264Unit(109, 0, 5, false, true),
      H264Unit(110, 3600, 9, false, false), H264Unit(111, 3600, 1, true, false),
      H264Unit(112, 3600, 1, false, true)};
  struct Case {
    const char* name;
    std::vector<size_t> order;  // Indexes into `sent`.
    bool release_key_frame;     // Destroyed, so its packets are freed, before 110.
  };
  const Case kCases[] = {
      {"as sent", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false},
      {"key frame freed first", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, true},
      {"an IDR slice late", {0, 1, 2, 3, 4, 6, 7, 8, 9, 5, 10, 11, 12}, false},
      {"the packet before an SPS late", {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 5}, false},
      {"the first SPS late", {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12}, false},
  };
  for (const Case& c : kCases) {
    SimulatedClock clock(0);
    FrameCollector collector;
    rtc::scoped_refptr<PacketBuffer> buffer = PacketBuffer::Create(&clock, 32, 4096, &collector);
    std::vector<std::pair<uint16_t, uint16_t>> frames;
    for (size_t i : c.order) {
      // Inserts a copy, because the table serves all the cases.
      buffer->InsertPacket(sent[i]);
      // Records just the new frames. While the collector keeps its frames, the first frames.size()
      // of them are already noted; when it is emptied after each packet, counting starts again at
      // 0.
      for (size_t n = c.release_key_frame ? 0 : frames.size(); n < collector.frames.size(); ++n)
        frames.emplace_back(collector.frames[n]->first_seq_num(), collector.frames[n]->last_seq_num());
      // Destroying the key frame frees 100 to 109 before 110 arrives. The delimiter 110 has no
      // begin flag, so its place as a frame start must be known without a held predecessor.
      if (c.release_key_frame) collector.frames.clear();
    }
    // A late packet can let the later frame finish first, as when 105 comes last, so the pairs are
    // put in sequence order before comparing.
    std::sort(frames.begin(), frames.end());
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {{100, 109}, {110, 112}};
    EXPECT_EQ(expected, frames) << c.name;
    if (!c.release_key_frame) EXPECT_EQ(2u, collector.frames.size()) << c.name;
  }
}

// A key frame of 20 packets, each followed by FEC, grows the 32-slot ring
// while it arrives; the padding marks move with the packets.
TEST(PacketBufferAccessUnitTest, FecPaddingSurvivesTheRingGrowing) {
  SimulatedClock clock(0);
  FrameCollector collector;
  rtc::scoped_refptr<PacketBuffer> buffer = PacketBuffer::Create(&clock, 32, 4096, &collector);
  // Media take the even numbers 1000 to 1038 and padding the odd ones between. 1032 falls into the
  // slot of 1000 (both are 8 modulo 32), so the ring grows in mid-frame. If a mark such as 1001
  // were lost then, the frame would have a gap.
  for (uint16_t n = 0; n < 20; ++n) {
    buffer->InsertPacket(H264Unit(1000 + 2 * n, 0, n == 0 ? 7 : 5, n == 0, n == 19));
    buffer->PaddingReceived(1001 + 2 * n);
  }
  ASSERT_EQ(1u, collector.frames.size());
  EXPECT_EQ(1000, collector.frames[0]->first_seq_num());
  EXPECT_EQ(1038, collector.frames[0]->last_seq_num());
  // Twenty packets of 4 bytes; padding adds none.
  EXPECT_EQ(80u, collector.frames[0]->size());
}

// Where the packets before are unknown (lost, or late like a delimiter
// that comes after its slices), a packet begins a frame by its own flag.
TEST(PacketBufferAccessUnitTest, FrameBeginFlagDecidesWhenThePacketsBeforeAreUnknown) {
  SimulatedClock clock(0);
  FrameCollector collector;
  rtc::scoped_refptr<PacketBuffer> buffer = PacketBuffer::Create(&clock, 32, 4096, &collector);
  buffer->InsertPacket(H264Unit(111, 3600, 1, true, false));
  buffer->InsertPacket(H264Unit(112, 3600, 1, false, true));
  // Nothing is known about 110, so the begin flag of 111 is enough to start the frame there.
  ASSERT_EQ(1u, collector.frames.size());
  EXPECT_EQ(111, collector.frames[0]->first_seq_num());
  // Padding between frames is transparent: 114 follows the frame end 112.
  buffer->PaddingReceived(113);
  buffer->InsertPacket(H264Unit(114, 7200, 9, false, false));
  buffer->InsertPacket(H264Unit(115, 7200, 1, true, true));
  ASSERT_EQ(2u, collector.frames.size());
  // Neither the missing flag on 114 nor the one set on 115 moves the start: 114 comes right after
  // a frame end once the padding is skipped.
  EXPECT_EQ(114, collector.frames[1]->first_seq_num());
  // A delimiter opens its frame even after a gap (118 and 119 lost).
  buffer->InsertPacket(H264Unit(120, 10800, 9, false, false));
  buffer->InsertPacket(H264Unit(121, 10800, 7, true, false));
  buffer->InsertPacket(H264Unit(122, 10800, 5, false, true));
  ASSERT_EQ(3u, collector.frames.size());
  // The parameter set 121 carries the begin flag, but the delimiter before it belongs to the same
  // picture, so the frame starts at 120.
  EXPECT_EQ(120, collector.frames[2]->first_seq_num());
}

// A delimiter restored after its slices made their frame (held or already
// returned) joins no frame: it is reported as standing outside the frames
// and holds its number as padding, so the next frame still follows on. A
// delimiter in time opens its frame as before.
TEST(PacketBufferAccessUnitTest, LateDelimiterStandsOutsideItsMadeFrame) {
  for (const bool frame_returned : {false, true}) {
    SimulatedClock clock(0);
    FrameCollector collector;
    rtc::scoped_refptr<PacketBuffer> buffer = PacketBuffer::Create(&clock, 32, 4096, &collector);
    buffer->InsertPacket(H264Unit(111, 3600, 1, true, false));
    buffer->InsertPacket(H264Unit(112, 3600, 1, false, true));
    ASSERT_EQ(1u, collector.frames.size());
    // Frees 111 and 112, so the late delimiter must be recognised even when its successors are no
    // longer held.
    if (frame_returned) collector.frames.clear();
    // The insertion answers true, as the packet is neither older than a clear nor short of a slot.
    EXPECT_TRUE(buffer->InsertPacket(H264Unit(110, 3600, 9, false, false)));
    EXPECT_EQ(std::vector<uint16_t>{110}, collector.outside_frames) << frame_returned;
    EXPECT_EQ(frame_returned ? 0u : 1u, collector.frames.size()) << "no frame of the delimiter";
    buffer->InsertPacket(H264Unit(113, 7200, 9, false, false));
    buffer->InsertPacket(H264Unit(114, 7200, 1, true, true));
    // In the returned case the first frame was removed from the collector, so the new frame is the
    // only one there.
    ASSERT_EQ(frame_returned ? 1u : 2u, collector.frames.size());
    EXPECT_EQ(113, collector.frames.back()->first_seq_num()) << frame_returned;
    EXPECT_EQ(1u, collector.outside_frames.size()) << "a delimiter in time is no outsider";
  }
}

// The last piece of a fragmented slice under a timestamp other than its
// first piece's (a packet rebuilt wrong) follows a whole frame: it makes no
// frame of its own, and the next frame is found as before.
TEST(PacketBufferAccessUnitTest, FragmentUnderAnotherTimestampMakesNoFrame) {
  SimulatedClock clock(0);
  FrameCollector collector;
  rtc::scoped_refptr<PacketBuffer> buffer = PacketBuffer::Create(&clock, 32, 4096, &collector);
  buffer->InsertPacket(H264Unit(300, 3600, 1, true, true));
  ASSERT_EQ(1u, collector.frames.size());
  // The marker is set and the packet before it ended a frame, so position alone would make this a
  // frame of one packet.
  ReceivedVideoPacket fragment = H264Unit(301, 123456789, 1, false, true);
  // Together these fields describe a later FU-A piece: it is not a first packet and starts no NAL
  // unit.
  fragment.is_first_packet_in_frame = false;
  fragment.video_header.is_first_packet_in_frame = false;
  fragment.video_header.h264.packetization_type = kH264FuA;
  fragment.video_header.h264.nalus_length = 0;
  // True here means stored, not that a frame came of it.
  EXPECT_TRUE(buffer->InsertPacket(std::move(fragment)));
  EXPECT_EQ(1u, collector.frames.size());
  buffer->InsertPacket(H264Unit(302, 10800, 1, true, true));
  ASSERT_EQ(2u, collector.frames.size());
  EXPECT_EQ(302, collector.frames[1]->first_seq_num());
}

// GStreamer's rtpulpfecenc may follow every media packet with a FEC packet,
// which reaches the buffer as padding: the frame spans them, before or
// after their neighbours arrive, and its bitstream is its media packets'.
TEST(PacketBufferAccessUnitTest, FecPaddingBetweenPacketsOfAFrame) {
  for (bool padding_late : {false, true}) {
    SimulatedClock clock(0);
    FrameCollector collector;
    rtc::scoped_refptr<PacketBuffer> buffer = PacketBuffer::Create(&clock, 32, 4096, &collector);
    buffer->InsertPacket(H264Unit(200, 0, 7, true, false));
    if (!padding_late) buffer->PaddingReceived(201);
    buffer->InsertPacket(H264Unit(202, 0, 5, false, false));
    if (!padding_late) buffer->PaddingReceived(203);
    buffer->InsertPacket(H264Unit(204, 0, 5, false, true));
    // Here the last packet leaves two holes. Filling 203 is not enough; 201 closes the last one,
    // so the frame must come out of the padding call itself, with no further packet to set off the
    // search.
    if (padding_late) {
      buffer->PaddingReceived(203);
      EXPECT_TRUE(collector.frames.empty());
      buffer->PaddingReceived(201);
    }
    ASSERT_EQ(1u, collector.frames.size()) << padding_late;
    const FrameObject& frame = *collector.frames[0];
    EXPECT_EQ(200, frame.first_seq_num());
    EXPECT_EQ(204, frame.last_seq_num());
    std::vector<uint8_t> bytes(frame.size());
    ASSERT_TRUE(frame.GetBitstream(bytes.data()));
    // Twelve bytes from three packets, with nothing in place of 201 and 203.
    EXPECT_EQ((std::vector<uint8_t>{7, 7, 7, 7, 5, 5, 5, 5, 5, 5, 5, 5}), bytes);
  }
}

TEST_F(PacketBufferTest, OlderPacketsMoveFirstBackUntilClearedThenAreRefused) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  PacketSequenceBuilder at_100(100), at_90(90);
  FrameOptions key;
  key.key = true;
  InsertAll(at_100.Frame(1, FrameOptions()));
  // Nothing has been cleared yet, so the older packet 90 is accepted and becomes the new first
  // number.
  InsertAll(at_90.Frame(1, key));
  // Returns both packets. The dump below can still name 90, because a freed slot keeps its last
  // record.
  collector_.frames.clear();
  // The walk starts at 90, so the key packet 90 is in the dump.
  buffer_->ClearTo(95, true);
  // The number in brackets is the slot: 90 % 32 = 26.
  EXPECT_TRUE(log.Contains("KeyFrame::beg[26]  sn=90 picid=-1;"));

  // The clear moved the first number to 96, so 94 is refused as too old while 96 is taken.
  EXPECT_FALSE(Insert(Middle(94)));
  EXPECT_TRUE(Insert(Middle(96)));
}

TEST_F(PacketBufferTest, ClearToFreesOnlyTheSequenceNumbersUpToIt) {
  PacketSequenceBuilder at_10(10);
  InsertAll(at_10.Frame(1, FrameOptions()));
  collector_.frames.clear();  // Returns packet 10; the first sequence number stays 10.
  for (uint16_t seq_num = 40; seq_num <= 60; ++seq_num) Insert(Middle(seq_num));
  // From 10 to 45 there are 36 numbers but only 32 slots, so the range passes some slots twice.
  // Number 14, for instance, shares its slot with 46; freeing by slot without comparing sequence
  // numbers would lose 46.
  buffer_->ClearTo(45, false);
  for (uint16_t seq_num = 40; seq_num <= 60; ++seq_num)
    EXPECT_EQ(seq_num > 45, Holds(seq_num)) << seq_num;
  EXPECT_FALSE(Insert(Middle(45)));  // The first sequence number is now 46.
  EXPECT_TRUE(Insert(Middle(46)));
}

TEST_F(PacketBufferTest, ClearToAcrossTheWrapWalksTwelveNumbers) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  // The 16-bit counter wraps from 65535 to 0, so the loop inserts 16 packets, 65530 to 9.
  for (uint16_t seq_num = 65530; seq_num != 10; ++seq_num) Insert(Middle(seq_num));
  buffer_->ClearTo(5, true);
  // Six numbers up to 65535 and six from 0 to 5 make the twelve.
  EXPECT_TRUE(log.Contains("---DeltaFrame::packet_num[12] ,first_seq_num=65530,last_seq_num=5,"
                           "first_pic_id=-1,last_pic_id=-1"));
  for (uint16_t seq_num = 65530; seq_num != 10; ++seq_num)
    EXPECT_EQ(seq_num >= 6 && seq_num < 10, Holds(seq_num)) << seq_num;
}

TEST_F(PacketBufferTest, ClearingDumpNamesKeyPacketsAndSummarisesDeltaPackets) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  PacketSequenceBuilder builder(200);
  FrameOptions key;
  key.key = true;
  key.picture_id = 7;
  key.temporal_id = 0;
  key.ref_picture_delta = 0;
  std::vector<ReceivedVideoPacket> packets = builder.Frame(3, key);
  FrameOptions delta;
  delta.picture_id = 8;
  for (ReceivedVideoPacket& packet : builder.Frame(2, delta)) packets.push_back(std::move(packet));
  delta.picture_id = 9;
  for (ReceivedVideoPacket& packet : builder.Frame(1, delta)) packets.push_back(std::move(packet));
  InsertAll(std::move(packets));
  // The frames are still in the collector, which does not stop the clear from freeing their
  // packets.
  buffer_->ClearTo(205, true);
  // The dump must be one log entry. Key packets are listed singly with their slots (200 % 32 = 8),
  // and the closing one adds the reference fields. The delta packets 203 to 205 are merged into a
  // count and their first and last numbers and picture ids.
  EXPECT_EQ(1, log.CountExact(
                   "PacketBuffer::ClearTo---KeyFrame::beg[8]  sn=200 picid=7;"
                   "KeyFrame::mid[9]  sn=201 picid=7;"
                   "KeyFrame::end[10]  sn=202 picid=7 continuous=1 rpicdelta=0 tid=0;"
                   "---DeltaFrame::packet_num[3] ,first_seq_num=203,last_seq_num=205,"
                   "first_pic_id=8,last_pic_id=9"));
}

TEST_F(PacketBufferTest, CountsFramesByTemporalIdZeroToThree) {
  kiv_test::CapturingLogSink log;
  PacketSequenceBuilder builder(10);
  // Packets 10 to 14 each make a frame. The values -1 and 4 lie outside the four counters and must
  // leave them unchanged.
  for (int16_t temporal_id : {0, -1, 2, 4, 2}) {
    FrameOptions options;
    options.temporal_id = temporal_id;
    options.picture_id = 3;
    options.ref_picture_delta = 1;
    InsertAll(builder.Frame(1, options));
  }
  EXPECT_TRUE(log.Contains("Insertpacket, first packet info: sn 10 rpicdelta 1 tid 0 picid 3"));
  EXPECT_TRUE(log.Contains("frame[11, 11] fsz 10 max_nack_count -1 found_frames 1 0 0 0"));
  // After all five frames the counters show one for layer 0 and two for layer 2.
  EXPECT_TRUE(log.Contains("frame[14, 14] fsz 10 max_nack_count -1 found_frames 1 0 2 0"));
}

TEST_F(PacketBufferTest, FrameCarriesNewestArrivalOfAllRecords) {
  PacketSequenceBuilder builder(0);
  FrameOptions options;
  options.arrival_time_ms = 900;
  InsertAll(builder.Frame(1, options));
  collector_.frames.clear();  // Slot 0 is free again but keeps its record.
  options.arrival_time_ms = 500;
  InsertAll(builder.Frame(2, options));
  ASSERT_EQ(1u, collector_.frames.size());
  // The newest time is taken over the records of the ring, freed slots included: packets 1 and 2
  // arrived at 500, but slot 0 still says 900.
  EXPECT_EQ(900, collector_.frames[0]->newest_arrival_time_ms);
}

TEST_F(PacketBufferTest, KeepsLastReceivedTimes) {
  // Before any packet there is no time at all, rather than a zero.
  EXPECT_FALSE(buffer_->LastReceivedPacketMs());
  PacketSequenceBuilder builder(0);
  FrameOptions key;
  key.key = true;
  InsertAll(builder.Frame(1, key));
  clock_.AdvanceTimeMilliseconds(40);
  InsertAll(builder.Frame(1, FrameOptions()));
  // The clock began at 1000 ms and moved by 40. The delta packet updates the general time and
  // leaves the key-frame time at 1000.
  EXPECT_EQ(1040, *buffer_->LastReceivedPacketMs());
  EXPECT_EQ(1000, *buffer_->LastReceivedKeyframePacketMs());
}

class MaximumPacketBufferTest : public PacketBufferTest {
 protected:
  // Starting at the maximum leaves no room to grow, so the first collision must empty the ring.
  MaximumPacketBufferTest() : PacketBufferTest(4096, 4096) {}
};

TEST_F(MaximumPacketBufferTest, CollisionAtMaximumEmptiesAndKeepsOnlyTheNewPacket) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  Insert(Middle(1));
  // 4097 % 4096 = 1, the slot that packet 1 occupies.
  PacketSequenceBuilder builder(1 + 4096);
  EXPECT_TRUE(Insert(std::move(builder.Frame(1, FrameOptions())[0])));
  EXPECT_EQ(1, log.Count("PacketBuffer is already at max size (4096), failed to increase size. "
                         "Clearing PacketBuffer."));
  EXPECT_FALSE(Holds(1));
  // The new packet is a whole frame by itself, so a frame shows that it was stored after the ring
  // was emptied.
  EXPECT_EQ(1u, collector_.frames.size());
}

// A frame that fills the whole ring: every packet is copied into it and
// freed with it.
TEST(PacketBufferRingTest, FrameFillingTheRingIsWhole) {
  struct Case {
    size_t start_size;
    size_t max_size;
    size_t packets;
  };
  // Covers a full ring that cannot grow, one that could, and one that doubles seven times from 32
  // to 4096. In a full ring the slot after the last packet is the first packet's, so a walk that
  // compared slots instead of sequence numbers could end too early or not at all.
  const Case kCases[] = {{32, 32, 32}, {32, 4096, 32}, {4096, 4096, 4096}, {32, 4096, 4096}};
  for (const Case& c : kCases) {
    SimulatedClock clock(0);
    FrameCollector collector;
    rtc::scoped_refptr<PacketBuffer> buffer =
        PacketBuffer::Create(&clock, c.start_size, c.max_size, &collector);
    PacketSequenceBuilder builder(65000);  // Across the wrap.
    std::vector<ReceivedVideoPacket> packets = builder.Frame(c.packets, FrameOptions(), 3);
    std::vector<uint8_t> expected;
    // Collected before the loop below moves the packets away.
    for (const ReceivedVideoPacket& p : packets) expected.insert(expected.end(), p.data.begin(), p.data.end());
    for (ReceivedVideoPacket& p : packets) buffer->InsertPacket(std::move(p));
    ASSERT_EQ(1u, collector.frames.size()) << c.packets;
    const FrameObject& frame = *collector.frames[0];
    EXPECT_EQ(65000, frame.first_seq_num());
    EXPECT_EQ(expected.size(), frame.size());
    std::vector<uint8_t> bytes(frame.size());
    ASSERT_TRUE(frame.GetBitstream(bytes.data()));
    EXPECT_EQ(expected, bytes);
    // The image filled at assembly must hold the same bytes as the copy made on request.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame.image.buffer.get()));
    // Destroys the object that `frame` refers to, so it must not be used after this. The first and
    // last packets are then checked to be gone.
    collector.frames.clear();
    EXPECT_FALSE(buffer->GetCodecHeader(65000));
    EXPECT_FALSE(buffer->GetCodecHeader(builder.next_seq_num() - 1));
  }
}

// x264 access units cut into packets, reordered within a few packets and
// partly sent twice, leave the buffer byte for byte as they went in.
TEST_F(PacketBufferTest, X264AccessUnitsComeBackByteForByte) {
  // Needs external programs, so the test is skipped where they are not installed.
  if (!HaveX264Tools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const std::vector<std::vector<uint8_t>> units =
      MakeX264AccessUnits(20, "320x240", "--keyint 10 --no-scenecut --bframes 0");
  ASSERT_EQ(20u, units.size());
  // Starts 36 numbers before the wrap, so a long enough run of packets crosses it.
  PacketSequenceBuilder builder(65500);
  std::vector<ReceivedVideoPacket> packets;
  for (size_t i = 0; i < units.size(); ++i) {
    FrameOptions options;
    options.timestamp = 3000 * i;
    for (ReceivedVideoPacket& p : builder.AccessUnit(units[i], 500, options)) packets.push_back(std::move(p));
  }
  std::mt19937 random(7);
  // Shuffles windows of four that advance by three. Neighbouring windows share one packet, so a
  // packet can move on from one window into the next. The fixed seed repeats the same order on
  // each run with the same library.
  for (size_t i = 0; i + 4 < packets.size(); i += 3) std::shuffle(&packets[i], &packets[i + 4], random);
  for (size_t i = 0; i < packets.size(); ++i) {
    // The copy goes in first and the moved original right after it, so the second arrival must be
    // absorbed as a duplicate, even if the first has just completed a frame.
    if (i % 5 == 0) Insert(packets[i]);
    Insert(std::move(packets[i]));
  }
  ASSERT_EQ(units.size(), collector_.frames.size());
  // Reordering can complete frames out of turn. The timestamps rise by 3000 per unit, so sorting
  // by them lines frame i up with unit i.
  std::sort(collector_.frames.begin(), collector_.frames.end(),
            [](const std::unique_ptr<FrameObject>& a, const std::unique_ptr<FrameObject>& b) {
              return a->Timestamp() < b->Timestamp();
            });
  for (size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(units[i], Bitstream(*collector_.frames[i])) << i;
    EXPECT_EQ(i % 10 == 0, collector_.frames[i]->frame_type() == VideoFrameType::kKey) << i;
  }
}

}  // namespace
}  // namespace webrtc
