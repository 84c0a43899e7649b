#include "webrtc/modules/rtp_rtcp/source/remote_ntp_time_estimator.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/system_wrappers/include/ntp_time.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr int64_t kOneWayDelayMs = 25;
constexpr int64_t kSenderClockAheadMs = 123456;  // The sender's NTP clock runs ahead of ours.
constexpr uint32_t kRtpStart = 0x7FFFFF00;
constexpr int kRtpPerMs = 8;  // 8 kHz audio.

// A sender whose NTP clock is ours plus an offset, reporting over a link
// with a fixed delay each way.
class RemoteNtpTimeEstimatorTest : public ::testing::Test {
 protected:
  RemoteNtpTimeEstimatorTest() : clock_(1000000000), estimator_(&clock_) {
    start_local_ms_ = clock_.TimeInMilliseconds();
  }

  int64_t SenderNtpMs() const { return clock_.CurrentNtpInMilliseconds() + kSenderClockAheadMs; }
  uint32_t RtpAt(int64_t sender_ntp_ms) const {
    return kRtpStart + static_cast<uint32_t>((sender_ntp_ms - first_sender_ntp_ms_) * kRtpPerMs);
  }

  // The sender sends a report now; it arrives one delay later.
  bool SendReport() {
    const int64_t sent_ms = SenderNtpMs();
    if (first_sender_ntp_ms_ < 0) first_sender_ntp_ms_ = sent_ms;
    const NtpTime ntp(static_cast<uint64_t>(sent_ms) * (1ull << 32) / 1000);
    clock_.AdvanceTimeMilliseconds(kOneWayDelayMs);
    return estimator_.UpdateRtcpTimestamp(2 * kOneWayDelayMs, ntp.seconds(), ntp.fractions(),
                                          RtpAt(sent_ms));
  }

  SimulatedClock clock_;
  RemoteNtpTimeEstimator estimator_;
  int64_t start_local_ms_ = 0;
  int64_t first_sender_ntp_ms_ = -1;
};

TEST_F(RemoteNtpTimeEstimatorTest, NoEstimateAndNoLineUntilReportsAllowOne) {
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, estimator_.Estimate(1234));
  ASSERT_TRUE(SendReport());
  EXPECT_EQ(-1, estimator_.Estimate(RtpAt(first_sender_ntp_ms_)));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RemoteNtpTimeEstimatorTest, CaptureTimeOnOurClockWithinOneMillisecond) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(SendReport());
    clock_.AdvanceTimeMilliseconds(1000 - kOneWayDelayMs);
  }
  for (int64_t back_ms : {0, 40, 333, 2500}) {
    const int64_t capture_sender_ms = SenderNtpMs() - back_ms;
    const int64_t expected = capture_sender_ms - kSenderClockAheadMs;
    EXPECT_NEAR(expected, estimator_.Estimate(RtpAt(capture_sender_ms)), 1) << back_ms;
  }
  // One timing line per 10 s.
  EXPECT_EQ(1, log.Count("RTP timestamp: "));
  EXPECT_EQ(1, log.Count(" estimated time in receiver clock: "));
}

TEST_F(RemoteNtpTimeEstimatorTest, RepeatedReportIsAcceptedAndChangesNothing) {
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(SendReport());
    clock_.AdvanceTimeMilliseconds(1000 - kOneWayDelayMs);
  }
  const int64_t last_sent_ms = SenderNtpMs() - 1000;
  const uint32_t rtp = RtpAt(last_sent_ms);
  const int64_t before = estimator_.Estimate(rtp);
  ASSERT_NE(-1, before);
  // The same report again, arriving much later: known, so the extrapolator
  // takes nothing from it.
  clock_.AdvanceTimeMilliseconds(300);
  const NtpTime ntp(static_cast<uint64_t>(last_sent_ms) * (1ull << 32) / 1000);
  EXPECT_TRUE(estimator_.UpdateRtcpTimestamp(2 * kOneWayDelayMs, ntp.seconds(), ntp.fractions(), rtp));
  EXPECT_EQ(before, estimator_.Estimate(rtp));
  // A report going back in time is refused.
  const NtpTime older(static_cast<uint64_t>(last_sent_ms + 10) * (1ull << 32) / 1000);
  EXPECT_FALSE(estimator_.UpdateRtcpTimestamp(50, older.seconds(), older.fractions(), rtp - 4000));
}

}  // namespace
}  // namespace webrtc
