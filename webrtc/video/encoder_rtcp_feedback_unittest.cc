/*
 * Feeds RTCP feedback for two known SSRCs and an unknown one into the class and compares the calls
 * that arrive at a recording encoder. The simulated clock sets the gaps between requests exactly,
 * so the interval is tested on both sides of its edge. The shorter interval hangs on a global
 * switch, which the fixture puts back after each test.
 */
#include "webrtc/video/encoder_rtcp_feedback.h"

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc0 = 0x1000;
constexpr uint32_t kSsrc1 = 0x2000;
constexpr uint32_t kOtherSsrc = 0x3000;

class RecordingEncoder : public EncoderRtcpFeedback::Encoder {
 public:
  void OnReceivedIntraFrameRequest(size_t stream_index) override {
    key_frame_requests.push_back(stream_index);
  }
  void OnReceivedRPSI(size_t stream_index, uint64_t picture_id) override {
    rpsi.emplace_back(stream_index, picture_id);
  }
  std::vector<size_t> key_frame_requests;
  std::vector<std::pair<size_t, uint64_t>> rpsi;
};

class EncoderRtcpFeedbackTest : public ::testing::Test {
 protected:
  // The switch outlives the test, so leaving it on would shorten the interval for tests that run
  // later.
  ~EncoderRtcpFeedbackTest() override { KivGlobalConfig::i_op_enable_ = false; }

  SimulatedClock clock_{123456789};
  RecordingEncoder encoder_;
  EncoderRtcpFeedback feedback_{&clock_, {kSsrc0, kSsrc1}, &encoder_};
};

TEST_F(EncoderRtcpFeedbackTest, SecondRequestInsideMinimumIntervalIsDropped) {
  struct Case {
    bool i_op_enable;
    int64_t gap_ms;
    size_t requests;
  };
  // The edge is inclusive: a gap of 299 ms drops the second request and 300 ms lets it through, or
  // 9 and 10 ms with the switch on.
  for (const Case& c : {Case{false, 200, 1}, Case{false, 299, 1}, Case{false, 300, 2},
                        Case{true, 9, 1}, Case{true, 10, 2}}) {
    SCOPED_TRACE(std::to_string(c.i_op_enable) + " " + std::to_string(c.gap_ms));
    KivGlobalConfig::i_op_enable_ = c.i_op_enable;
    RecordingEncoder encoder;
    // A new object per case, because the time of the last request would otherwise carry over.
    EncoderRtcpFeedback feedback(&clock_, {kSsrc0, kSsrc1}, &encoder);
    feedback.OnReceivedIntraFrameRequest(kSsrc1);
    clock_.AdvanceTimeMilliseconds(c.gap_ms);
    feedback.OnReceivedIntraFrameRequest(kSsrc1);
    // Expects as many entries as requests passed, each with the value 1, the index of the second
    // SSRC.
    EXPECT_EQ(std::vector<size_t>(c.requests, 1), encoder.key_frame_requests);
  }
}

TEST_F(EncoderRtcpFeedbackTest, StreamsThrottledApartAndUnknownSsrcSharesIndexZero) {
  feedback_.OnReceivedIntraFrameRequest(kSsrc0);
  feedback_.OnReceivedIntraFrameRequest(kSsrc1);
  feedback_.OnReceivedIntraFrameRequest(kOtherSsrc);  // Index 0, throttled.
  clock_.AdvanceTimeMilliseconds(300);
  feedback_.OnReceivedIntraFrameRequest(kOtherSsrc);
  feedback_.OnReceivedIntraFrameRequest(kSsrc0);  // Throttled by the one before.
  // The last 0 belongs to the unknown SSRC, which used up the interval of the first stream.
  EXPECT_EQ((std::vector<size_t>{0, 1, 0}), encoder_.key_frame_requests);
}

TEST_F(EncoderRtcpFeedbackTest, FirstRequestOfEachStreamIsLoggedOnce) {
  kiv_test::CapturingLogSink log;
  const int64_t first_ms = clock_.TimeInMilliseconds();
  feedback_.OnReceivedIntraFrameRequest(kSsrc0);
  for (int i = 0; i < 3; ++i) {
    // 400 ms is beyond the interval, so all of these requests pass and the missing log lines are
    // not due to throttling.
    clock_.AdvanceTimeMilliseconds(400);
    feedback_.OnReceivedIntraFrameRequest(kSsrc0);
  }
  feedback_.OnReceivedIntraFrameRequest(kSsrc1);
  EXPECT_EQ(2, log.Count("first_key_request_recv_time "));
  EXPECT_EQ(1, log.CountExact("first_key_request_recv_time " + std::to_string(first_ms) +
                              "  stream_ssrc " + std::to_string(kSsrc0)));
  // One first request, three repeats and one for the second stream.
  EXPECT_EQ(5u, encoder_.key_frame_requests.size());
}

// RPSI words reach the encoder unchanged and unthrottled, each for its
// stream index, and neither hold back nor are held back by key-frame
// requests; slice losses are ignored.
TEST_F(EncoderRtcpFeedbackTest, RpsiPassesUnchangedAndUnthrottled) {
  // Uses the high half of the word too, so a cut to 32 bits would show.
  const uint64_t picture_id = 0xfedcba9876543210ull;
  feedback_.OnReceivedIntraFrameRequest(kSsrc1);
  feedback_.OnReceivedRPSI(kSsrc1, picture_id);
  feedback_.OnReceivedRPSI(kSsrc1, picture_id);
  feedback_.OnReceivedIntraFrameRequest(kSsrc0);
  feedback_.OnReceivedRPSI(kOtherSsrc, 7);
  feedback_.OnReceivedSLI(kSsrc0, 3);
  EXPECT_EQ((std::vector<std::pair<size_t, uint64_t>>{{1, picture_id}, {1, picture_id}, {0, 7}}),
            encoder_.rpsi);
  EXPECT_EQ((std::vector<size_t>{1, 0}), encoder_.key_frame_requests);
}

TEST(EncoderRtcpFeedbackWithoutSsrcsTest, FeedbackIsIgnored) {
  SimulatedClock clock(1000);
  RecordingEncoder encoder;
  // With no SSRCs there is no stored time to look up, so both calls must return before using an
  // index.
  EncoderRtcpFeedback feedback(&clock, {}, &encoder);
  feedback.OnReceivedIntraFrameRequest(kSsrc0);
  feedback.OnReceivedRPSI(kSsrc0, 1);
  EXPECT_TRUE(encoder.key_frame_requests.empty());
  EXPECT_TRUE(encoder.rpsi.empty());
}

}  // namespace
}  // namespace webrtc
