/*
 * Drives the generator with small frame descriptions and checks how many FEC packets come out,
 * after which media packet, and with what block shape in their headers. The block tests run
 * without a generator thread: they call the generation step directly and take the ready packets
 * after each media packet. The last test goes through the thread and waits after each frame, so
 * its counts do not depend on timing. Table cases that need a generator get a new one each,
 * because queued media and the bitrate history would otherwise carry over.
 */
#include "webrtc/modules/rtp_rtcp/source/rsfec_generator.h"

#include <atomic>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_test_packets.h"

namespace webrtc {
namespace {

using rsfec_test::kFecPayloadType;
using rsfec_test::kRedPayloadType;
using rsfec_test::MediaFields;

// One frame to simulate. The defaults describe a protected one, 10 H.264 packets of a layer 0
// delta frame, and a case changes just the fields it is about.
struct Frame {
  int packets = 10;
  float loss = 0.12f;
  int frame_type = RsfecGenerateTask::kDeltaFrame;
  int16_t tid = 0;
  uint8_t w_value = 0;
  int64_t rtt_ms = 100;
  int codec = RsfecVideoHeader::kH264;
  uint32_t bitrate_bps = 500000;
};

class RsfecGeneratorTest : public ::testing::Test {
 protected:
  // Replaces the generator, dropping the earlier one with its queued packets and bitrate history.
  // The lambdas read the atomics at each call, so a flag changed after Make is seen too.
  void Make(bool with_thread) {
    RsfecGenerator::ProcessFlags flags;
    flags.adapt_nack_rs = [this] { return adapt_nack_rs_.load(); };
    flags.uplink_low_bandwidth = [this] { return uplink_low_.load(); };
    generator_.reset(new RsfecGenerator(with_thread, flags));
    generator_->SetPayloadTypes(kRedPayloadType, kFecPayloadType);
    generator_->RegisterRtpHeaderExtension(kRtpExtensionPictureId,
                                           rsfec_test::kPictureIdExtensionId);
  }

  RsfecVideoHeader Header(const Frame& frame) const {
    RsfecVideoHeader header;
    header.codec = frame.codec;
    header.tid = frame.tid;
    header.w_value = frame.w_value;
    return header;
  }
  NetworkParameters Network(const Frame& frame) const {
    NetworkParameters network;
    network.bitrate_bps = frame.bitrate_bps;
    // Loss travels as a rounded fraction of 256 in one byte: 0.12 gives 31 and 0.3 gives 77. A
    // loss of 1.0 would give 256, which the byte cannot hold.
    network.congestion_loss = static_cast<uint8_t>(frame.loss * 256 + 0.5f);
    network.rtt_ms = frame.rtt_ms;
    return network;
  }

  // Hands the frame's packets straight to the generation step, as its
  // thread would, and returns the FEC packets taken after each packet.
  std::vector<std::vector<std::vector<uint8_t>>> Generate(const Frame& frame) {
    std::vector<std::vector<std::vector<uint8_t>>> taken;
    const RsfecVideoHeader header = Header(frame);
    for (int i = 0; i < frame.packets; ++i) {
      MediaFields fields{next_sequence_number_++};
      fields.marker = i == frame.packets - 1;
      // The packet carries two bits of layer, so tid -1 is written as 3 here, while the video
      // header passed beside it keeps -1.
      fields.tid = static_cast<uint8_t>(frame.tid & 3);
      fields.timestamp = timestamp_;
      RsfecGenerateTask task(rsfec_test::NewPacket(rsfec_test::MediaPacket(fields)), header,
                             frame.packets, Network(frame), frame.frame_type);
      task.packet->Release();  // the task holds the only reference now
      generator_->AddRtpPacketAndGenerateFec(task);
      std::vector<std::vector<uint8_t>> red;
      // Taking after each packet, not just after the last, shows which packet closed a block. The
      // fraction 1.0 is the same in every test.
      for (const auto& p : generator_->TakeRsfecPacketsAsRed(&header, 1.0f))
        red.emplace_back(p->data(), p->data() + p->length());
      // Empty results are kept too, so that an index into taken is the index of the media packet.
      taken.push_back(red);
    }
    // Packets of one frame share a timestamp; the step gives the next frame its own.
    timestamp_ += 3000;
    return taken;
  }

  // Atomic because the generator may read the flags on its own thread. They are declared before
  // generator_ and so destroyed after it, which keeps the lambdas' targets alive as long as the
  // generator.
  std::atomic<bool> adapt_nack_rs_{false};
  std::atomic<bool> uplink_low_{false};
  std::unique_ptr<RsfecGenerator> generator_;
  uint16_t next_sequence_number_ = 1000;
  uint32_t timestamp_ = 90000;
};

// m (FEC packets made), k and the sent count as the RED packet's FEC header
// says (RED header byte at 24, FEC header from 25).
struct BlockShape {
  int m;
  int k;
  int sent;
  bool operator==(const BlockShape& o) const { return m == o.m && k == o.k && sent == o.sent; }
};
// gtest finds this operator by argument lookup and prints block shapes with it when an expectation
// fails.
std::ostream& operator<<(std::ostream& os, const BlockShape& b) {
  return os << "{m " << b.m << " k " << b.k << " sent " << b.sent << "}";
}
// Counted from the FEC header at 25, m is byte 0, k is byte 4 and the sent count is the low six
// bits of byte 5. The mask is needed because that byte also holds flags, such as the long-mask bit
// the receiver tests.
BlockShape ShapeOf(const std::vector<uint8_t>& red) {
  return {red[25], red[29], red[30] & 0x3F};
}

// For a block of n media packets, k is n, m is 1.5 x n and the sent count is a share of n. Forty
// packets split into 24 and 16, so m is 36 and 24; at 0.12 loss half of n goes out, 12 and 8. The
// key frame at the same loss sends 10 for its 10 packets.
TEST_F(RsfecGeneratorTest, BlockSizesAndSentCounts) {
  struct Case {
    const char* name;
    Frame frame;
    bool adapt_nack_rs;
    std::vector<std::pair<int, BlockShape>> blocks;  // packet index taken after, shape
    std::vector<int> counts;                         // FEC packets per block
  };
  Frame key;
  key.frame_type = RsfecGenerateTask::kKeyFrame;
  Frame forty;
  forty.packets = 40;
  Frame lossy;
  lossy.loss = 0.3f;
  lossy.rtt_ms = 0;
  Frame far;
  far.loss = 0.3f;
  far.rtt_ms = 150;
  Frame heavy;
  heavy.loss = 0.45f;
  const Case cases[] = {
      {"delta frame at 0.12", Frame(), false, {{9, {15, 10, 5}}}, {5}},
      {"key frame", key, false, {{9, {15, 10, 10}}}, {10}},
      {"40 packets", forty, false, {{23, {36, 24, 12}}, {39, {24, 16, 8}}}, {12, 8}},
      // base 1.0; NACK leaves 0.3^4: ratio 0.2, max(0.6, 0.2) raised to 0.8
      {"adaptive, rtt 0, loss 0.3", lossy, true, {{9, {15, 10, 8}}}, {8}},
      // rtt 150: NACK ratio 0; max(0.6, 0) raised to base - 0.2 = 0.8
      {"adaptive, rtt 150, loss 0.3", far, true, {{9, {15, 10, 8}}}, {8}},
      // base 1.2, 2 x rr = 0.9, 1.2 - 0.9 > 0.2: 1.0
      {"adaptive, rtt 100, loss 0.45", heavy, true, {{9, {15, 10, 10}}}, {10}},
  };
  for (const Case& c : cases) {
    adapt_nack_rs_ = c.adapt_nack_rs;
    Make(false);
    const auto taken = Generate(c.frame);
    size_t block = 0;
    for (size_t i = 0; i < taken.size(); ++i) {
      // The bound check comes first because blocks has no entry left once the last expected block
      // was seen; from then on every result must be empty.
      if (block < c.blocks.size() && static_cast<int>(i) == c.blocks[block].first) {
        ASSERT_EQ(static_cast<size_t>(c.counts[block]), taken[i].size()) << c.name << " @" << i;
        for (const auto& red : taken[i])
          EXPECT_EQ(c.blocks[block].second, ShapeOf(red)) << c.name;
        ++block;
      } else {
        EXPECT_TRUE(taken[i].empty()) << c.name << " @" << i;
      }
    }
    // Catches an expected block whose packet index the loop never reached.
    EXPECT_EQ(c.blocks.size(), block) << c.name;
  }
}

// Each case departs from the protected default frame in one respect, or two for layer 2, so an
// empty result can be traced to that condition.
TEST_F(RsfecGeneratorTest, UnprotectedPackets) {
  struct Case {
    const char* name;
    Frame frame;
    bool uplink_low;
  };
  Frame no_loss;
  no_loss.loss = 0;
  Frame layer2_low_rate;
  layer2_low_rate.tid = 2;
  layer2_low_rate.bitrate_bps = 307199;  // Bucket 2: the median is 3 buckets.
  Frame layer3;
  layer3.tid = 3;
  Frame w1;
  w1.w_value = 1;
  Frame vp8;
  vp8.codec = RsfecVideoHeader::kVp8;
  Frame none_tid;
  none_tid.tid = -1;
  const Case cases[] = {
      {"rr 0", no_loss, false},
      {"layer 2 below a 307200 bps median", layer2_low_rate, false},
      {"layer 3", layer3, false},
      {"W 1", w1, false},
      {"no temporal id", none_tid, false},
      {"VP8", vp8, false},
      {"low uplink bandwidth", Frame(), true},
  };
  for (const Case& c : cases) {
    uplink_low_ = c.uplink_low;
    Make(false);
    for (const auto& taken : Generate(c.frame))
      EXPECT_TRUE(taken.empty()) << c.name;
  }
  // Layer 2 at a 307200 bps median is protected: the histogram holds the
  // bitrate in 102400 bps steps.
  uplink_low_ = false;
  // Starts with an empty bitrate history, so the ten packets at 307200 bps alone set the median:
  // 307200 / 102400 is exactly 3, while 307199 falls in bucket 2.
  Make(false);
  Frame layer2 = layer2_low_rate;
  layer2.bitrate_bps = 307200;
  EXPECT_EQ(5u, Generate(layer2).back().size());
  // The median follows the window: ten low-rate frames of ten packets
  // outweigh the earlier ones.
  for (int i = 0; i < 10; ++i) Generate(layer2_low_rate);
  // By now 100 low-rate packets stand against the 10 at 307200 bps, so the median is below the
  // limit from this frame's first packet.
  for (const auto& taken : Generate(layer2_low_rate)) EXPECT_TRUE(taken.empty());
}

TEST_F(RsfecGeneratorTest, NackPrediction) {
  struct Case {
    int64_t rtt_ms;
    float loss;
    float ratio;
  };
  // The 141 and 140 ms rows sit on both sides of a cutoff: above it even 0.9 loss gives 0, since a
  // retransmission would come too late. At 0.5 loss the share falls from 0.8 at 140 ms to 0.4 at
  // 40 ms.
  const Case cases[] = {{0, 0.3f, 0.2f},   {150, 0.3f, 0.0f}, {141, 0.9f, 0.0f},
                        {140, 0.5f, 0.8f}, {40, 0.5f, 0.4f}, {40, 0.45f, 0.35f}, {0, 0.05f, 0.0f},
                        {0, 0.9f, 1.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(c.ratio, RsfecGenerator::GetNackRsfecRedRate(c.rtt_ms, c.loss))
        << c.rtt_ms << " " << c.loss;
  }
}

// A frame announced with 0 packets never fills a block, so its layer's
// list grows; the 49th packet drops every layer.
TEST_F(RsfecGeneratorTest, OverfullLayerDropsEveryLayer) {
  Make(false);
  const Frame frame;
  const RsfecVideoHeader header = Header(frame);
  std::vector<int> results;
  for (int i = 0; i < 50; ++i) {
    MediaFields fields{static_cast<uint16_t>(5000 + i)};
    RsfecGenerateTask task(rsfec_test::NewPacket(rsfec_test::MediaPacket(fields)), header, 0,
                           Network(frame), frame.frame_type);
    task.packet->Release();
    results.push_back(generator_->AddRtpPacketAndGenerateFec(task));
  }
  // Index 49 is 1 again because the purge at 48 left the list empty.
  std::vector<int> expected(50, 1);
  expected[48] = -1;  // the list held 48: purged, and this packet is not kept
  EXPECT_EQ(expected, results);
}

TEST_F(RsfecGeneratorTest, ThreadedFramesBlockLeavesWithTheNextFramesLastPacket) {
  Make(true);
  const Frame frame;
  const RsfecVideoHeader header = Header(frame);
  auto send_frame = [&] {
    std::vector<size_t> sizes;
    for (int i = 0; i < frame.packets; ++i) {
      MediaFields fields{next_sequence_number_++};
      fields.marker = i == frame.packets - 1;
      fields.timestamp = timestamp_;
      const std::vector<uint8_t> bytes = rsfec_test::MediaPacket(fields);
      // Payload and header lengths are passed apart; the test packets have a 24-byte RTP header.
      sizes.push_back(generator_
                          ->GenerateFecAsyncMaybeWithEncoded(bytes.data(), bytes.size() - 24, 24,
                                                             &header, 1.0f, frame.packets,
                                                             Network(frame), frame.frame_type)
                          .size());
    }
    timestamp_ += 3000;
    // Lets the block reach the ready list before the next frame starts. Without the wait, the
    // count at that frame's last packet would depend on how fast the thread ran.
    generator_->WaitForPostedTasksForTesting();
    return sizes;
  };
  EXPECT_EQ(std::vector<size_t>(10, 0), send_frame());
  std::vector<size_t> expected(10, 0);
  expected[9] = 5;
  EXPECT_EQ(expected, send_frame());
  // Five again, not ten: a block is handed out once, and this frame carries the second frame's
  // block.
  EXPECT_EQ(expected, send_frame());
}

}  // namespace
}  // namespace webrtc
