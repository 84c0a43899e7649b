/*
 * Checks the loss arithmetic of ChannelRtcpObserver and what the forwarders do before, during and
 * after a target is set. The loss tests send hand-built blocks to one observer in sequence,
 * because a result depends on the numbers kept from earlier reports. The forwarding tests make
 * calls around setting and clearing a recording target, then expect it to hold just the calls made
 * in between.
 */
#include "webrtc/voice_engine/channel_forwarders.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/encoder_runtime_config.h"
#include "webrtc/voice_engine/recording_event_log_for_test.h"

namespace webrtc {
namespace voe {
namespace {

// Fills the three fields the loss computation reads; the rest keep whatever RTCPReportBlock gives
// them.
RTCPReportBlock Block(uint32_t source_ssrc, uint32_t extended_max, uint8_t fraction_lost) {
  RTCPReportBlock block;
  block.source_ssrc = source_ssrc;
  block.extended_highest_sequence_number = extended_max;
  block.fraction_lost = fraction_lost;
  return block;
}

// Keeps the block count of a report rather than its blocks, enough to show which reports arrived.
struct RecordingBandwidthObserver : RtcpBandwidthObserver {
  void OnReceivedEstimatedBitrate(uint32_t bitrate_bps) override { bitrates.push_back(bitrate_bps); }
  void OnReceivedRtcpReceiverReport(const ReportBlockList& blocks, int64_t, int64_t) override {
    reports.push_back(blocks.size());
  }
  std::vector<uint32_t> bitrates;
  std::vector<size_t> reports;
};

TEST(ChannelRtcpObserverTest, ReceiverReportsWeighLossByThePacketsTheyCover) {
  std::vector<float> fractions;
  ChannelRtcpObserver observer(false, [&](float fraction) { fractions.push_back(fraction); });
  // First sight of both SSRCs: no packets counted, but the numbers are kept.
  observer.OnReceivedRtcpReceiverReport({Block(1, 100, 255), Block(2, 50, 255)}, 10, 0);
  // 100 packets at 51/255 and 300 packets at 0: (5100 + 200) / 400 = 13.
  observer.OnReceivedRtcpReceiverReport({Block(1, 200, 51), Block(2, 350, 0)}, 10, 0);
  observer.OnReceivedRtcpReceiverReport({}, 10, 0);
  ASSERT_EQ(2u, fractions.size()) << "an empty report hands nothing on";
  // Both blocks said 255, yet with no earlier number they weigh nothing, so the callback gets 0
  // rather than no call.
  EXPECT_FLOAT_EQ(0.0f, fractions[0]);
  EXPECT_FLOAT_EQ(13 / 255.0f, fractions[1]);
  // A peer's sequence numbers jumping by 2^31 does not overflow the sums.
  observer.OnReceivedRtcpReceiverReport({Block(1, 200 + 0x7fffffffu, 255)}, 10, 0);
  // 0x7fffffff is the largest step still read as forward; one more would turn negative and count
  // no packets. Times 255 it is about 5.5e11, beyond 32 bits.
  EXPECT_FLOAT_EQ(1.0f, fractions[2]);
}

TEST(ChannelRtcpObserverTest, ABlockGoingBackCountsNoPackets) {
  std::vector<float> fractions;
  ChannelRtcpObserver observer(false, [&](float fraction) { fractions.push_back(fraction); });
  // Stores 1000 for both SSRCs and puts a 0 in fractions[0], so the results of interest start at
  // index 1.
  observer.OnReceivedRtcpReceiverReport({Block(1, 1000, 0), Block(2, 1000, 0)}, 10, 0);
  // SSRC 1 goes back by 100 (a receiver whose numbers wrap at 16 bits),
  // SSRC 2 covers 150 packets, all lost: the loss is that of SSRC 2 alone.
  observer.OnReceivedRtcpReceiverReport({Block(1, 900, 0), Block(2, 1150, 255)}, 10, 0);
  ASSERT_EQ(2u, fractions.size());
  // Were the -100 summed in, 150 * 255 over 50 packets would come out as 3.0.
  EXPECT_FLOAT_EQ(1.0f, fractions[1]);
  // The next report counts from the number that went back.
  observer.OnReceivedRtcpReceiverReport({Block(1, 1000, 51), Block(2, 1150, 0)}, 10, 0);
  // SSRC 1 moves from 900 to 1000, 100 packets at 51, and SSRC 2 stands still and weighs nothing:
  // (5100 + 50) / 100 = 51.
  EXPECT_FLOAT_EQ(51 / 255.0f, fractions[2]);
}

TEST(ChannelRtcpObserverTest, TransportWideLossKeepsReportsFromTheEncoder) {
  int handed = 0;
  RecordingBandwidthObserver target;
  ChannelRtcpObserver observer(true, [&](float) { ++handed; });
  observer.OnReceivedRtcpReceiverReport({Block(1, 100, 10)}, 10, 0);  // No target yet.
  observer.SetBandwidthObserver(&target);
  observer.OnReceivedRtcpReceiverReport({Block(1, 200, 10)}, 10, 0);
  observer.OnReceivedEstimatedBitrate(300000);
  observer.SetBandwidthObserver(nullptr);
  observer.OnReceivedEstimatedBitrate(100000);
  // The second report covers 100 packets with loss, so only the transport-wide flag keeps the
  // callback from running.
  EXPECT_EQ(0, handed);
  // One entry of value 1: a single report, holding one block, arrived while the target was set.
  EXPECT_EQ(std::vector<size_t>{1}, target.reports);
  EXPECT_EQ(std::vector<uint32_t>{300000}, target.bitrates);
}

// Logging never starts through a channel; its records reach the call's log
// while one is set.
TEST(ChannelEventLogForwarderTest, RecordsReachTheTargetAndLoggingNeverStarts) {
  test::RecordingEventLog log;
  ChannelEventLogForwarder forwarder;
  const uint8_t header[12] = {0x80};
  forwarder.LogAudioPlayout(1);  // No target yet.
  forwarder.SetEventLog(&log);
  EXPECT_FALSE(forwarder.StartLogging("event.log", 1000));
  // The overload ignores its file argument, so an invalid handle is enough here.
  EXPECT_FALSE(forwarder.StartLogging(rtc::kInvalidPlatformFileValue, 1000));
  forwarder.StopLogging();
  forwarder.LogOutgoingRtpHeader(header, sizeof(header), 3);
  forwarder.LogOutgoingRtcpPacket(header, 8);
  forwarder.LogAudioPlayout(0x11);
  forwarder.LogAudioNetworkAdaptation(EncoderRuntimeConfig());
  // The same four records follow with other values, so one that slipped through after the clear
  // would show up in the expected lists or the count.
  forwarder.SetEventLog(nullptr);
  forwarder.LogOutgoingRtpHeader(header, sizeof(header), -1);
  forwarder.LogOutgoingRtcpPacket(header, 4);
  forwarder.LogAudioPlayout(2);
  forwarder.LogAudioNetworkAdaptation(EncoderRuntimeConfig());
  EXPECT_EQ(0, log.starts);
  // StopLogging was called while the log was set, so this shows that a channel cannot stop the
  // call's log either.
  EXPECT_EQ(0, log.stops);
  EXPECT_EQ(std::vector<size_t>{12}, log.header_lengths);
  EXPECT_EQ(std::vector<int>{3}, log.probe_cluster_ids);
  EXPECT_EQ(std::vector<size_t>{8}, log.rtcp_lengths);
  EXPECT_EQ(std::vector<uint32_t>{0x11}, log.playout_ssrcs);
  EXPECT_EQ(1, log.adaptations);
}

TEST(ChannelForwardersTest, EmptyTargetsAnswerZero) {
  ChannelSequenceNumberForwarder sequence_numbers;
  EXPECT_EQ(0, sequence_numbers.AllocateSequenceNumber());
  // Counts up before returning, so the first answer is 41, a value that can only come from this
  // target.
  struct Counter : TransportSequenceNumberAllocator {
    uint16_t AllocateSequenceNumber() override { return ++next; }
    uint16_t next = 40;
  } counter;
  sequence_numbers.SetSequenceNumberAllocator(&counter);
  EXPECT_EQ(41, sequence_numbers.AllocateSequenceNumber());
  sequence_numbers.SetSequenceNumberAllocator(nullptr);
  // A 0 and not 42: the cleared counter is no longer asked.
  EXPECT_EQ(0, sequence_numbers.AllocateSequenceNumber());

  ChannelRttStatsForwarder rtt;
  EXPECT_EQ(0, rtt.LastProcessedRtt());
  rtt.OnRttUpdate(50);  // Nowhere to go: nothing happens.
}

}  // namespace
}  // namespace voe
}  // namespace webrtc
