/*
 * Feeds numbered arrivals to the feedback proxy and checks the packets it hands to a recording
 * sender. Most tests call Arrive, then Process, then decode what was sent with Reported. Arrival
 * times are passed explicitly and need not match the simulated clock, which only drives the
 * proxy's process timing. The cases cover the send interval, waking for the first packet, and how
 * the feedback window moves on loss, reordering, wraps and refused numbers.
 */
#include "webrtc/modules/remote_bitrate_estimator/remote_estimator_proxy.h"

#include <gtest/gtest.h>

#include <vector>

#include "webrtc/modules/remote_bitrate_estimator/recording_transport_feedback_sender.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/system_wrappers/include/recording_process_thread_for_test.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kMediaSsrc = 0x11223344;

class RemoteEstimatorProxyTest : public ::testing::Test {
 protected:
  void Arrive(uint16_t sequence, int64_t arrival_ms) {
    RtpHeaderInfo header;
    header.ssrc = kMediaSsrc;
    header.has_transport_sequence_number = true;
    header.transport_sequence_number = sequence;
    proxy_.IncomingPacket(arrival_ms, 100, header);
  }
  // The received numbers and arrival times (ms) of feedback `index`.
  std::vector<std::pair<uint16_t, int64_t>> Reported(size_t index) const {
    const rtcp::TransportFeedback& feedback = sender_.sent_.at(index);
    std::vector<std::pair<uint16_t, int64_t>> reported;
    // Each delta counts from the previous received packet, so the times are a running sum. A delta
    // is negative when a higher number arrived earlier: 11 at 1020 followed by 12 at 1010 gives
    // -10 ms.
    int64_t time_us = feedback.GetBaseTimeUs();
    for (const auto& packet : feedback.GetReceivedPackets()) {
      time_us += packet.delta_us();
      reported.push_back({packet.sequence_number(), time_us / 1000});
    }
    return reported;
  }

  SimulatedClock clock_{10000000};
  RecordingTransportFeedbackSender sender_;
  RemoteEstimatorProxy proxy_{&clock_, &sender_};
};

TEST_F(RemoteEstimatorProxyTest, SendIntervalFollowsTheBitrate) {
  EXPECT_EQ(100, proxy_.send_interval_ms());
  struct Case {
    int bitrate_bps;
    int64_t expected_ms;
  };
  // Reports get 5% of the bitrate: 100000 gives 5000 bps, and 544000 / 5000 = 108.8 rounds to 109.
  // 43520 lands on the lower limit of 2176 bps, 300000 is capped at 10880 bps, and 0 takes the 250
  // ms branch before any division.
  const Case cases[] = {{40000, 250}, {43520, 250}, {100000, 109}, {300000, 50}, {10000000, 50}, {0, 250}};
  for (const Case& c : cases) {
    proxy_.OnBitrateChanged(c.bitrate_bps);
    EXPECT_EQ(c.expected_ms, proxy_.send_interval_ms()) << c.bitrate_bps;
  }
}

// Before the first packet (a call that only sends) a pass would send
// nothing: Process waits, the first packet wakes its thread once, and from
// then on the passes keep the send interval, with or without packets.
TEST_F(RemoteEstimatorProxyTest, ProcessWaitsForTheFirstPacket) {
  test::RecordingProcessThread thread;
  proxy_.ProcessThreadAttached(&thread);
  EXPECT_EQ(0, proxy_.TimeUntilNextProcess());
  proxy_.Process();
  // This call also arms the wake-up: IncomingPacket wakes the thread only after
  // TimeUntilNextProcess has answered with the long wait.
  EXPECT_EQ(RemoteEstimatorProxy::kNoPacketWaitMs, proxy_.TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(12345);
  EXPECT_TRUE(thread.woken.empty());
  Arrive(7, clock_.TimeInMilliseconds());
  // The first packet cleared the waiting flag, so this one wakes nothing.
  Arrive(8, clock_.TimeInMilliseconds());
  EXPECT_EQ(std::vector<Module*>{&proxy_}, thread.woken) << "woken once";
  proxy_.Process();  // The woken pass.
  ASSERT_EQ(1u, sender_.sent_.size());
  EXPECT_EQ(2u, Reported(0).size());
  EXPECT_EQ(100, proxy_.TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(100);
  proxy_.Process();
  EXPECT_EQ(1u, sender_.sent_.size());
  EXPECT_EQ(100, proxy_.TimeUntilNextProcess()) << "packets came: the grid stays";
  Arrive(9, clock_.TimeInMilliseconds());
  EXPECT_EQ(1u, thread.woken.size());
  // Detaches before the local thread object is destroyed, since the fixture's proxy outlives it.
  proxy_.ProcessThreadAttached(nullptr);
}

TEST_F(RemoteEstimatorProxyTest, ProcessSendsWhatArrivedSinceTheLastFeedback) {
  EXPECT_EQ(0, proxy_.TimeUntilNextProcess());
  Arrive(65534, 1000);
  Arrive(0, 1010);  // 65535 lost; across the wrap.
  proxy_.Process();
  ASSERT_EQ(1u, sender_.sent_.size());
  EXPECT_EQ(kMediaSsrc, sender_.sent_[0].media_ssrc());
  EXPECT_EQ(65534, sender_.sent_[0].GetBaseSequence());
  // The status count spans 65534, 65535 and 0, so the lost number is included.
  EXPECT_EQ(3, sender_.sent_[0].GetPacketStatusCount());
  EXPECT_EQ(0, sender_.sent_[0].GetFeedbackSequenceNumber());
  EXPECT_EQ((std::vector<std::pair<uint16_t, int64_t>>{{65534, 1000}, {0, 1010}}), Reported(0));
  EXPECT_EQ(100, proxy_.TimeUntilNextProcess());

  clock_.AdvanceTimeMilliseconds(100);
  proxy_.Process();
  EXPECT_EQ(1u, sender_.sent_.size());  // Nothing new.
  Arrive(1, 1100);
  proxy_.Process();
  ASSERT_EQ(2u, sender_.sent_.size());
  // Number 0 was unwrapped to 65536, which left the window starting at 65537, sent as 1.
  EXPECT_EQ(1, sender_.sent_[1].GetBaseSequence());
  EXPECT_EQ(1, sender_.sent_[1].GetFeedbackSequenceNumber());
}

TEST_F(RemoteEstimatorProxyTest, RepeatedNumberKeepsItsFirstArrival) {
  Arrive(10, 1000);
  // An arrival already recorded is not overwritten, so 1050 is dropped.
  Arrive(10, 1050);
  Arrive(11, 1060);
  proxy_.Process();
  EXPECT_EQ((std::vector<std::pair<uint16_t, int64_t>>{{10, 1000}, {11, 1060}}), Reported(0));
}

TEST_F(RemoteEstimatorProxyTest, ReorderedPacketIsReportedAgainFromTheOlderNumber) {
  Arrive(10, 1000);
  Arrive(12, 1010);
  proxy_.Process();
  // The window had moved on to 13. Number 12 is still recorded, so it is sent a second time along
  // with 11.
  Arrive(11, 1020);  // Late: the window moves back to it.
  proxy_.Process();
  ASSERT_EQ(2u, sender_.sent_.size());
  EXPECT_EQ(11, sender_.sent_[1].GetBaseSequence());
  EXPECT_EQ((std::vector<std::pair<uint16_t, int64_t>>{{11, 1020}, {12, 1010}}), Reported(1));
}

TEST_F(RemoteEstimatorProxyTest, FarAheadNumbersAndBadArrivalTimesAreRefused) {
  Arrive(10, 1000);
  proxy_.Process();
  // The window starts at 11, so the highest number accepted is 11 + 32767 = 32778; this one is
  // 32779.
  Arrive(static_cast<uint16_t>(10 + 32769), 1010);  // Unwraps more than half a wrap past the window.
  Arrive(20, -1);
  // One above the largest millisecond value that still fits 64 bits once multiplied by 1000.
  Arrive(21, 9223372036854776);
  Arrive(22, 1020);
  proxy_.Process();
  ASSERT_EQ(2u, sender_.sent_.size());
  EXPECT_EQ((std::vector<std::pair<uint16_t, int64_t>>{{22, 1020}}), Reported(1));
}

TEST_F(RemoteEstimatorProxyTest, EntryHalfAWrapPastTheWindowStartsTheNextFeedback) {
  Arrive(0, 1000);
  proxy_.Process();
  // Exactly 32767 past the window start of 1, the furthest number accepted, so this feedback also
  // has to start at its entry.
  Arrive(32768, 1100);
  Arrive(38210, 1200);  // Refused as far ahead, but the unwrapper moves on.
  proxy_.Process();     // Reports 32768: the window starts at 32769.
  // Becomes 65536, because the unwrapper last saw 38210. The distance from 32769 is again 32767,
  // and the feedback base must jump to the entry for Process to finish.
  Arrive(0, 1300);      // Unwraps forward, to exactly 32767 past the window.
  proxy_.Process();
  ASSERT_EQ(3u, sender_.sent_.size());
  EXPECT_EQ((std::vector<std::pair<uint16_t, int64_t>>{{32768, 1100}}), Reported(1));
  EXPECT_EQ(0, sender_.sent_[2].GetBaseSequence());
  EXPECT_EQ((std::vector<std::pair<uint16_t, int64_t>>{{0, 1300}}), Reported(2));
}

TEST_F(RemoteEstimatorProxyTest, PacketWithoutTheExtensionIsIgnored) {
  RtpHeaderInfo header;
  header.ssrc = kMediaSsrc;
  proxy_.IncomingPacket(1000, 100, header);
  proxy_.Process();
  EXPECT_TRUE(sender_.sent_.empty());
}

TEST_F(RemoteEstimatorProxyTest, ArrivalsOlderThanHalfASecondAreCulledAtANewFeedback) {
  Arrive(1, 1000);
  proxy_.Process();
  // Culling runs only when nothing is waiting to be reported, which holds here because number 1
  // has already been sent.
  Arrive(2, 1600);  // Number 1 is 600 ms older: culled, so a late 0 cannot bring it back.
  proxy_.Process();
  Arrive(0, 1610);
  proxy_.Process();
  ASSERT_EQ(3u, sender_.sent_.size());
  EXPECT_EQ((std::vector<std::pair<uint16_t, int64_t>>{{0, 1610}, {2, 1600}}), Reported(2));
}

TEST_F(RemoteEstimatorProxyTest, FullFeedbackContinuesInTheNextPacket) {
  // Gaps of more than 8 s between arrivals cannot share one packet's deltas.
  Arrive(1, 1000);
  // Deltas are signed 16-bit counts of 250 us, at most 8191.75 ms, so 9000 ms does not fit. Number
  // 1 is not culled despite its age, because it is still unreported.
  Arrive(2, 1000 + 9000);
  Arrive(3, 1000 + 9010);
  proxy_.Process();
  // A single Process call sends both, as it keeps building until no recorded arrival is left in
  // the window.
  ASSERT_EQ(2u, sender_.sent_.size());
  EXPECT_EQ((std::vector<std::pair<uint16_t, int64_t>>{{1, 1000}}), Reported(0));
  EXPECT_EQ((std::vector<std::pair<uint16_t, int64_t>>{{2, 10000}, {3, 10010}}), Reported(1));
}

}  // namespace
}  // namespace webrtc
