/*
 * Drives the loss estimator with hand-made send records and feedback and checks the loss rate it
 * hands out. Time comes in through the arguments, so the tests step to exact milliseconds without
 * waiting. A test records sent packets, passes acknowledged transport numbers to OnFeedback, which
 * also computes a rate when one is due, and collects it through GetRate. The fixture uses up the
 * start value first, so that a later 0 from GetRate means a newly computed rate.
 */
#include "webrtc/modules/bitrate_controller_lib/loss_based_estimator_impl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webrtc/modules/bitrate_controller_lib/bitrate_controller_lib_log.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 1111;
constexpr uint32_t kRtxSsrc = 2222;

// CaptureLine has no argument for user data, so it finds its target here; while this is null,
// lines are dropped.
std::vector<std::string>* captured_lines = nullptr;
void CaptureLine(int, const char* text, size_t length) {
  if (captured_lines) captured_lines->emplace_back(text, length);
}

// A resend takes a fresh transport number but keeps its RTP number. The 1000-byte payload is large
// enough not to be refused for its size.
LossBasedSentPacket Video(uint16_t transport_sequence_number, uint16_t rtp_sequence_number, int64_t time_ms,
                          uint32_t ssrc = kSsrc) {
  LossBasedSentPacket packet;
  packet.transport_sequence_number = transport_sequence_number;
  packet.rtp_sequence_number = rtp_sequence_number;
  packet.ssrc = ssrc;
  packet.send_time_ms = time_ms;
  packet.kind = LossBasedSentPacket::kVideo;
  packet.payload_bytes = 1000;
  return packet;
}

class LossBasedEstimatorImplTest : public ::testing::Test {
 protected:
  LossBasedEstimatorImplTest() {
    float initial;
    EXPECT_EQ(0, estimator_.GetRate(&initial));  // The start value counts as fresh.
    EXPECT_FLOAT_EQ(0.01f, initial);
    EXPECT_EQ(1, estimator_.GetRate(&initial));
    estimator_.OnFeedback(nullptr, 0, 0);  // Starts the 2000 ms cadence.
  }
  // An empty list acknowledges nothing but still moves time on, which can trigger a computation.
  int Ack(std::vector<uint16_t> numbers, int64_t now_ms) {
    return estimator_.OnFeedback(numbers.data(), numbers.size(), now_ms);
  }

  LossBasedEstimatorImpl estimator_;
};

TEST_F(LossBasedEstimatorImplTest, AcknowledgedResendOfALostPacketCountsItReceived) {
  // RTP 0..9 as transport 0..9; 8 is lost; 9 is lost and resent as transport 10.
  for (uint16_t i = 0; i < 10; ++i) EXPECT_EQ(0, estimator_.LossBasedEstimatorOnPacketSent(Video(i, i, 100 + i)));
  EXPECT_EQ(0, estimator_.LossBasedEstimatorOnPacketSent(Video(10, 9, 1100)));
  // A resend on the retransmission SSRC is a packet of its own: lost.
  EXPECT_EQ(0, estimator_.LossBasedEstimatorOnPacketSent(Video(11, 8, 1100, kRtxSsrc)));
  // Sent within the window before the computation: not judged yet.
  EXPECT_EQ(0, estimator_.LossBasedEstimatorOnPacketSent(Video(12, 20, 1600)));

  EXPECT_EQ(8, Ack({0, 1, 2, 3, 4, 5, 6, 7, 500}, 1000));  // 500 was never sent.
  EXPECT_EQ(1, Ack({10}, 1200));
  EXPECT_EQ(0, Ack({10}, 1300));  // Already acknowledged.
  float rate = 0;
  EXPECT_EQ(1, estimator_.GetRate(&rate));  // Not yet 2000 ms.

  // Ten RTP numbers on kSsrc, with 9 counted once for its two sends, plus RTP 8 on kRtxSsrc make
  // 11 packets. Transport 12, sent 400 ms ago, lies inside the 500 ms window and stays out.
  Ack({}, 2000);
  ASSERT_EQ(0, estimator_.GetRate(&rate));
  EXPECT_FLOAT_EQ(2.0f / 11.0f, rate);  // Lost: RTP 8 on both SSRCs; received: 0..7 and 9.
  EXPECT_EQ(1, estimator_.GetRate(&rate));
}

TEST_F(LossBasedEstimatorImplTest, AudioOnlyGivesOnePercentAndNothingSentGivesNoRate) {
  std::vector<std::string> lines;
  captured_lines = &lines;
  SetLogCallback(&CaptureLine);

  LossBasedSentPacket audio = Video(0, 0, 100);
  audio.kind = LossBasedSentPacket::kAudio;
  estimator_.LossBasedEstimatorOnPacketSent(audio);
  Ack({}, 2000);
  float rate = 0;
  ASSERT_EQ(0, estimator_.GetRate(&rate));
  EXPECT_FLOAT_EQ(0.01f, rate);

  Ack({}, 4000);  // Nothing sent since.
  EXPECT_EQ(1, estimator_.GetRate(&rate));
  SetLogCallback(nullptr);
  captured_lines = nullptr;
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("LossBasedEstimator lossRate:0.010000 audioCnt:1 paddingCnt:0", lines[0]);
  EXPECT_EQ("LossBasedEstimator Get rate:0.010000", lines[1]);
  EXPECT_EQ("LossBasedEstimator no send packet", lines[2]);
}

TEST_F(LossBasedEstimatorImplTest, LateComputationKeepsTheCadence) {
  estimator_.LossBasedEstimatorOnPacketSent(Video(0, 0, 100));
  float rate = 0;
  Ack({}, 2100);  // 100 ms late: the next one is due at 4000.
  ASSERT_EQ(0, estimator_.GetRate(&rate));
  EXPECT_FLOAT_EQ(1.0f, rate);
  estimator_.LossBasedEstimatorOnPacketSent(Video(1, 1, 2200));
  Ack({1}, 3999);
  EXPECT_EQ(1, estimator_.GetRate(&rate));
  // Of the two packets sent so far, 0 is lost and 1 is acknowledged, hence 1/2: packet 0 still
  // counts in this second computation.
  Ack({}, 4000);
  ASSERT_EQ(0, estimator_.GetRate(&rate));
  EXPECT_FLOAT_EQ(0.5f, rate);

  estimator_.LossBasedEstimatorOnPacketSent(Video(2, 2, 4100));
  Ack({2}, 7000);  // 1000 ms late: only 150 of it is absorbed, due again at 8850.
  ASSERT_EQ(0, estimator_.GetRate(&rate));
  estimator_.LossBasedEstimatorOnPacketSent(Video(3, 3, 7100));
  Ack({}, 8849);
  EXPECT_EQ(1, estimator_.GetRate(&rate));
  Ack({}, 8850);
  EXPECT_EQ(0, estimator_.GetRate(&rate));
}

TEST_F(LossBasedEstimatorImplTest, WindowFollowsTheRoundTripTime) {
  struct Case {
    int64_t rtt_ms;
    float factor;
    int64_t window_ms;
  };
  // With factor 0 the whole round-trip time is added to 500 ms; for 100 ms, factor 3 adds 250 and
  // -1 adds nothing. One estimator takes the cases in turn, so a value left over from the case
  // before would show.
  const Case cases[] = {{0, 0, 500}, {200, 0, 700}, {400, 0, 900}, {100, 3, 750}, {100, -1, 500}};
  for (const Case& c : cases) {
    estimator_.SetWindow(c.rtt_ms, c.factor);
    EXPECT_EQ(c.window_ms, estimator_.window_ms()) << c.rtt_ms << " " << c.factor;
  }
}

TEST_F(LossBasedEstimatorImplTest, OldHistoryIsTrimmedOnlyBeyond240Packets) {
  // 300 packets, none acknowledged, the first 100 at time 0.
  for (uint16_t i = 0; i < 300; ++i)
    estimator_.LossBasedEstimatorOnPacketSent(Video(i, i, i < 100 ? 0 : 1000));
  LossBasedSentPacket late = Video(300, 300, 2000);
  late.kind = LossBasedSentPacket::kRedundant;
  estimator_.LossBasedEstimatorOnPacketSent(late);  // Trims 60 of the oldest.
  // The trimmed ones are forgotten: acknowledging them counts nothing.
  EXPECT_EQ(0, Ack({0, 59}, 2001));
  // 300 - 240 = 60, so 59 is the last number dropped and 60 the first one kept, although 60 to 99
  // are just as old.
  EXPECT_EQ(2, Ack({60, 299}, 2002));
}

TEST(LossBasedEstimatorFunctionsTest, PacketsAreRefusedBeforeInitAndWhenTooSmall) {
  // The instance is shared, so one that may exist is removed first; the next check needs there to
  // be none.
  DestroyLossBasedEstimator();
  EXPECT_EQ(-1, LossBasedEstimatorOnPacketSent(Video(0, 0, 0)));
  ASSERT_EQ(0, InitLossBasedEstimator());
  ASSERT_NE(nullptr, GetLossBasedEstimator());
  EXPECT_EQ(0, LossBasedEstimatorOnPacketSent(Video(0, 0, 0)));
  LossBasedSentPacket small = Video(1, 1, 0);
  small.payload_bytes = 1;
  EXPECT_EQ(-2, LossBasedEstimatorOnPacketSent(small));
  LossBasedEstimatorSetWindow(400, 0);
  EXPECT_EQ(900, GetLossBasedEstimator()->window_ms());
  DestroyLossBasedEstimator();
  EXPECT_EQ(nullptr, GetLossBasedEstimator());
}

}  // namespace
}  // namespace webrtc
