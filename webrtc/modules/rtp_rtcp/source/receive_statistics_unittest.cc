/*
 * Checks the receive statistics through their public interface, on a simulated clock that moves
 * only when a test moves it. The fixture feeds packets of 20 ms in two ways: Receive() delivers
 * one at the current time, and ReceiveOnTime() first advances the clock to the moment the packet
 * is due, so that jitter stays zero. Report() then closes a report interval, which means that
 * calling it also changes what the next report covers. Two listener classes record callbacks or
 * call back into the statistics from inside one.
 */
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 0x1234;
constexpr size_t kPacketLength = 172;  // 12 header + 160 PCMU bytes.
constexpr int kFrequency = 8000;

// The timestamp runs at 8000 units a second, so 160 units are 20 ms and 8 units are 1 ms in the
// numbers below.
RtpHeaderInfo Header(uint16_t sequence_number, uint32_t timestamp, uint32_t ssrc = kSsrc) {
  RtpHeaderInfo header;
  header.ssrc = ssrc;
  header.sequence_number = sequence_number;
  header.timestamp = timestamp;
  header.header_length = 12;
  header.payload_type_frequency = kFrequency;
  return header;
}

class ReceiveStatisticsTest : public ::testing::Test {
 protected:
  ReceiveStatisticsTest() : clock_(1234567000), statistics_(RtpReceiveStatistics::Create(&clock_)) {}

  // One 20 ms PCMU packet per sequence number, sent and received on time.
  void Receive(uint16_t sequence_number, bool retransmitted = false) {
    // The clock stays where it is, so several calls in a row look like a burst. Tests that check
    // jitter use ReceiveOnTime() or set the clock themselves.
    statistics_->IncomingPacket(Header(sequence_number, 160u * sequence_number), kPacketLength,
                                retransmitted);
  }
  // Packets sent every 20 ms, each received with the same delay: the clock
  // moves with the (unwrapped) sequence numbers, gaps included.
  void ReceiveOnTime(const std::vector<uint16_t>& sequence_numbers) {
    for (uint16_t sequence_number : sequence_numbers) {
      if (received_any_) {
        // The signed 16-bit difference takes the shorter way round: from 65535 to 0 it is +1, and
        // from 102 to 65000 it is -638.
        unwrapped_ += static_cast<int16_t>(sequence_number - last_sequence_number_);
      } else {
        unwrapped_ = sequence_number;
        // Places the schedule so that the first packet is due right now, whatever its number.
        start_ms_ = clock_.TimeInMilliseconds() - 20 * unwrapped_;
      }
      received_any_ = true;
      last_sequence_number_ = sequence_number;
      const int64_t due_ms = start_ms_ + 20 * unwrapped_;
      // A packet due in the past, such as one after a restart at lower numbers, arrives at the
      // current time because the clock cannot go back.
      if (due_ms > clock_.TimeInMilliseconds())
        clock_.AdvanceTimeMilliseconds(due_ms - clock_.TimeInMilliseconds());
      // The timestamp comes from the unwrapped number so that it keeps rising over a sequence
      // wrap: 65535 gives 10485600 and the following 0 gives 10485760.
      statistics_->IncomingPacket(Header(sequence_number, static_cast<uint32_t>(160 * unwrapped_)),
                                  kPacketLength, false);
    }
  }
  RtcpStatistics Report() {
    RtcpStatistics report;
    // Passing true starts a new interval, so two calls in a row do not cover the same packets.
    EXPECT_TRUE(statistician()->GetStatistics(&report, true));
    return report;
  }
  // Looked up on each call, since the stream has no statistician before its first packet.
  StreamStatistician* statistician() { return statistics_->GetStatistician(kSsrc); }

  // Declared before statistics_, which keeps a pointer to it: the clock is built first and
  // destroyed last.
  SimulatedClock clock_;
  std::unique_ptr<RtpReceiveStatistics> statistics_;
  // The schedule lives in the fixture, so a second ReceiveOnTime() carries on from the first, and
  // a gap between the two calls takes its time as well.
  bool received_any_ = false;
  uint16_t last_sequence_number_ = 0;
  int64_t unwrapped_ = 0;
  int64_t start_ms_ = 0;
};

TEST_F(ReceiveStatisticsTest, CountsOneWrapFrom65535To0) {
  ReceiveOnTime({65535, 0});
  EXPECT_EQ(65536u, Report().extended_highest_sequence_number);
}

TEST_F(ReceiveStatisticsTest, FirstReportCountsTheGaps) {
  // 3 and 7 are absent, so 8 of 10 expected packets arrive.
  ReceiveOnTime({1, 2, 4, 5, 6, 8, 9, 10});
  const RtcpStatistics report = Report();
  EXPECT_EQ(51, report.fraction_lost);  // 255 * 2 / 10.
  EXPECT_EQ(2u, report.cumulative_lost);
  EXPECT_EQ(10u, report.extended_highest_sequence_number);
  EXPECT_EQ(0u, report.jitter);
}

TEST_F(ReceiveStatisticsTest, CountsLossesOfAReportIntervalAcrossTheWrap) {
  std::vector<uint16_t> first;
  for (uint16_t s = 65500; s != 65520; ++s) first.push_back(s);
  ReceiveOnTime(first);
  EXPECT_EQ(0u, Report().cumulative_lost);
  // The next interval runs 65520 -> 13 without 65534 and 3.
  std::vector<uint16_t> second;
  // The loop must test for inequality: s wraps from 65535 to 0, and s < 14 would be false at the
  // start.
  for (uint16_t s = 65520; s != 14; ++s) {
    if (s != 65534 && s != 3) second.push_back(s);
  }
  ReceiveOnTime(second);
  const RtcpStatistics report = Report();
  EXPECT_EQ(2u, report.cumulative_lost);
  // 65520 to 65535 are 16 numbers and 0 to 13 are 14, so 30 were expected and the fraction is 510
  // / 30 = 17.
  EXPECT_EQ(255 * 2 / 30, report.fraction_lost);
  EXPECT_EQ(65536u + 13, report.extended_highest_sequence_number);
}

TEST_F(ReceiveStatisticsTest, ResendsInALaterIntervalRepairTheCumulativeLoss) {
  // A report per packet, as when every NACK carries a receiver report: 3
  // and 4 are lost, 3 comes back two reports later, 4 never.
  struct Step {
    uint16_t sequence_number;
    bool retransmitted;
    uint32_t cumulative_lost;
    uint8_t fraction_lost;
  };
  // At 5 the interval expects 3, 4 and 5 and gets one of them: 255 * 2 / 3 = 170. The resent 3
  // adds a received packet but no expected one, so the cumulative loss falls to 1 while the
  // fraction stays 0.
  const Step steps[] = {{1, false, 0, 0}, {2, false, 0, 0}, {5, false, 2, 170},
                        {6, false, 2, 0}, {3, true, 1, 0},   {7, false, 1, 0}};
  for (const Step& step : steps) {
    Receive(step.sequence_number, step.retransmitted);
    const RtcpStatistics report = Report();
    EXPECT_EQ(step.cumulative_lost, report.cumulative_lost) << step.sequence_number;
    EXPECT_EQ(step.fraction_lost, report.fraction_lost) << step.sequence_number;
  }
}

TEST_F(ReceiveStatisticsTest, FarBehindIsARestartAndNearBehindIsOld) {
  std::vector<uint16_t> sequence_numbers;
  for (uint16_t s = 981; s <= 1000; ++s) sequence_numbers.push_back(s);
  ReceiveOnTime(sequence_numbers);
  Report();
  // The highest number is 1000 and the default threshold 50: 990 is 10 behind and old, 900 is 100
  // behind and taken as a restart.
  EXPECT_FALSE(statistician()->IsPacketInOrder(990));
  EXPECT_TRUE(statistician()->IsPacketInOrder(900));

  Receive(990, /*retransmitted=*/true);
  Receive(991, /*retransmitted=*/false);
  StreamDataCounters counters;
  statistician()->GetReceiveStreamDataCounters(&counters);
  // Both late packets join the 20 earlier ones in the transmitted count, but only the one flagged
  // as retransmitted enters the other counter.
  EXPECT_EQ(22u, counters.transmitted.packets);
  EXPECT_EQ(1u, counters.retransmitted.packets);

  // A restart 100 behind: taken in order, no wrap, and its report counts
  // nothing expected since the highest number went back.
  Receive(900);
  Receive(901);
  const RtcpStatistics report = Report();
  EXPECT_EQ(901u, report.extended_highest_sequence_number);
  EXPECT_EQ(0, report.fraction_lost);
  EXPECT_EQ(0u, report.cumulative_lost);
  // Reports go on from the restarted numbers.
  ReceiveOnTime({902, 904});
  // Only 903 is lost, counted from the restarted highest number 901.
  EXPECT_EQ(1u, Report().cumulative_lost);
}

TEST_F(ReceiveStatisticsTest, RestartThatJumpsAheadNumericallyCountsNoLoss) {
  ReceiveOnTime({100, 101, 102});
  Report();
  // 65000 lies 638 behind 102, beyond the threshold of 50. Compared as plain numbers, the jump
  // would count as more than 64000 lost packets.
  ReceiveOnTime({65000, 65001});  // Behind in 16-bit order: a restart.
  const RtcpStatistics report = Report();
  EXPECT_EQ(0u, report.cumulative_lost);
  EXPECT_EQ(65001u, report.extended_highest_sequence_number);
}

TEST_F(ReceiveStatisticsTest, ReportWithoutResetRepeatsTheLastOne) {
  RtcpStatistics report;
  Receive(5);
  // A packet has arrived but no report has been made, so there is nothing to repeat.
  EXPECT_FALSE(statistician()->GetStatistics(&report, false));
  ReceiveOnTime({6, 8});
  const RtcpStatistics first = Report();
  ReceiveOnTime({9, 12});
  // The new gap at 10 and 11 must not show: the repeated report still ends at 8 with only 7 lost.
  ASSERT_TRUE(statistician()->GetStatistics(&report, false));
  EXPECT_EQ(first.cumulative_lost, report.cumulative_lost);
  EXPECT_EQ(first.extended_highest_sequence_number, report.extended_highest_sequence_number);
}

TEST_F(ReceiveStatisticsTest, JitterFollowsRfc3550) {
  ReceiveOnTime({1, 2, 3});
  clock_.AdvanceTimeMilliseconds(30);  // Packet 4 arrives 10 ms (80 units) late.
  statistics_->IncomingPacket(Header(4, 640), kPacketLength, false);
  // J = 0 + (80 - 0) / 16, kept in Q4 as 80.
  EXPECT_EQ(5u, Report().jitter);
  // The timestamp moves 20 ms but the clock only 10. The deviation enters as its absolute value,
  // so being early raises the jitter just as being late does.
  clock_.AdvanceTimeMilliseconds(10);  // Packet 5 on time: 80 units early.
  statistics_->IncomingPacket(Header(5, 800), kPacketLength, false);
  // Q4 80 + ((80 << 4) - 80 + 8) >> 4 = 155.
  EXPECT_EQ(155u >> 4, Report().jitter);
  // A timestamp repeated (a frame in several packets) takes no sample.
  clock_.AdvanceTimeMilliseconds(7);
  statistics_->IncomingPacket(Header(6, 800), kPacketLength, false);
  EXPECT_EQ(155u >> 4, Report().jitter);
}

TEST_F(ReceiveStatisticsTest, TellsRetransmissionsOfOldPackets) {
  ReceiveOnTime({1, 2, 3});
  // Arrives at the same moment as packet 3 and becomes the reference, with timestamp 640, for the
  // checks below.
  Receive(4);
  // Same timestamp as the last packet: retransmitted when later than
  // min rtt / 3 + 1 = 11 ms.
  clock_.AdvanceTimeMilliseconds(11);
  EXPECT_FALSE(statistician()->IsRetransmitOfOldPacket(Header(2, 160u * 4), 30));
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_TRUE(statistician()->IsRetransmitOfOldPacket(Header(2, 160u * 4), 30));
  // A packet sent 40 ms before the last one and arriving 12 ms after it.
  EXPECT_TRUE(statistician()->IsRetransmitOfOldPacket(Header(2, 160u * 2), 30));
  EXPECT_FALSE(statistician()->IsRetransmitOfOldPacket(Header(5, 160u * 5), 30));  // In order.
  // Below 1 kHz there is no answer but "no" (and no division by zero).
  RtpHeaderInfo no_rate = Header(2, 160u * 2);
  no_rate.payload_type_frequency = 0;
  EXPECT_FALSE(statistician()->IsRetransmitOfOldPacket(no_rate, 30));
  // 999 Hz is 0 in whole kHz. The rtt of 0 gives the lowest limit, and the answer is still no.
  no_rate.payload_type_frequency = 999;
  EXPECT_FALSE(statistician()->IsRetransmitOfOldPacket(no_rate, 0));
}

TEST_F(ReceiveStatisticsTest, QuietStreamLeavesTheActiveListButKeepsItsCounters) {
  ReceiveOnTime({1, 2, 3});
  statistics_->IncomingPacket(Header(7, 0, kSsrc + 1), kPacketLength, false);
  EXPECT_EQ(2u, statistics_->GetActiveStatisticians().size());
  clock_.AdvanceTimeMilliseconds(7000);
  Receive(4);
  // The other stream has now been silent for 8001 ms, this one for 1001 ms.
  clock_.AdvanceTimeMilliseconds(1001);
  const StatisticianMap active = statistics_->GetActiveStatisticians();
  ASSERT_EQ(1u, active.size());
  EXPECT_EQ(kSsrc, active.begin()->first);
  StreamStatistician* quiet = statistics_->GetStatistician(kSsrc + 1);
  ASSERT_NE(nullptr, quiet);
  size_t bytes = 0;
  uint32_t packets = 0;
  quiet->GetDataCounters(&bytes, &packets);
  EXPECT_EQ(kPacketLength, bytes);
  EXPECT_EQ(1u, packets);
}

// Copies what it is told, so a test can check the values after the call has returned.
class RecordingCallbacks : public RtcpStatisticsCallback, public StreamDataCountersCallback {
 public:
  void StatisticsUpdated(const RtcpStatistics& statistics, uint32_t ssrc) override {
    last_report = statistics;
    ++reports;
    last_ssrc = ssrc;
  }
  void CNameChanged(const char*, uint32_t) override {}
  void DataCountersUpdated(const StreamDataCounters& counters, uint32_t ssrc) override {
    last_counters = counters;
    ++counter_updates;
    last_ssrc = ssrc;
  }

  RtcpStatistics last_report;
  StreamDataCounters last_counters;
  int reports = 0;
  int counter_updates = 0;
  uint32_t last_ssrc = 0;
};

TEST_F(ReceiveStatisticsTest, TellsTheRegisteredCallbacks) {
  RecordingCallbacks callbacks;
  statistics_->RegisterRtcpStatisticsCallback(&callbacks);
  statistics_->RegisterRtpStatisticsCallback(&callbacks);
  ReceiveOnTime({1, 3});
  EXPECT_EQ(2, callbacks.counter_updates);
  EXPECT_EQ(2u, callbacks.last_counters.transmitted.packets);
  // Two packets of 160 bytes each; the 12 header bytes are counted apart from the payload.
  EXPECT_EQ(320u, callbacks.last_counters.transmitted.payload_bytes);
  // Making a report is what triggers StatisticsUpdated(); the packets before it only updated the
  // counters.
  Report();
  EXPECT_EQ(1, callbacks.reports);
  EXPECT_EQ(1u, callbacks.last_report.cumulative_lost);
  EXPECT_EQ(kSsrc, callbacks.last_ssrc);

  statistics_->FecPacketReceived(Header(9, 0, kSsrc + 5), 100);  // Unknown SSRC: ignored.
  EXPECT_EQ(2, callbacks.counter_updates);
  EXPECT_EQ(nullptr, statistics_->GetStatistician(kSsrc + 5));
  statistics_->FecPacketReceived(Header(9, 0), 100);
  EXPECT_EQ(3, callbacks.counter_updates);
  EXPECT_EQ(1u, callbacks.last_counters.fec.packets);
  // 100 bytes less the 12 of the header.
  EXPECT_EQ(88u, callbacks.last_counters.fec.payload_bytes);

  statistics_->RegisterRtpStatisticsCallback(nullptr);
  Receive(4);
  EXPECT_EQ(3, callbacks.counter_updates);
}

// A listener may call back into the statistics from its callback.
class ReenteringCallback : public StreamDataCountersCallback {
 public:
  explicit ReenteringCallback(RtpReceiveStatistics* statistics) : statistics_(statistics) {}
  void DataCountersUpdated(const StreamDataCounters&, uint32_t ssrc) override {
    StreamStatistician* statistician = statistics_->GetStatistician(ssrc);
    uint32_t packets = 0;
    // Takes the statistician's lock from within the callback. A null pointer is passed for the
    // byte count, which is not wanted here.
    if (statistician) statistician->GetDataCounters(nullptr, &packets);
    seen_packets = packets;
    active = statistics_->GetActiveStatisticians().size();
  }
  uint32_t seen_packets = 0;
  size_t active = 0;

 private:
  RtpReceiveStatistics* const statistics_;
};

TEST_F(ReceiveStatisticsTest, ListenerMayCallBackIntoTheStatistics) {
  ReenteringCallback callback(statistics_.get());
  statistics_->RegisterRtpStatisticsCallback(&callback);
  ReceiveOnTime({1, 2});
  // The second callback already sees 2 packets, so the counters are updated before the listener is
  // called.
  EXPECT_EQ(2u, callback.seen_packets);
  EXPECT_EQ(1u, callback.active);
  statistics_->FecPacketReceived(Header(3, 0), 50);  // Called under the object's own lock.
  EXPECT_EQ(2u, callback.seen_packets);
}

TEST_F(ReceiveStatisticsTest, ReorderingThresholdAppliesToPresentStreams) {
  ReceiveOnTime({100});
  statistics_->SetMaxReorderingThreshold(5);
  EXPECT_TRUE(statistician()->IsPacketInOrder(94));   // More than 5 behind: restart.
  EXPECT_FALSE(statistician()->IsPacketInOrder(96));
  // For this new stream 94 is again 6 behind 100, but within its threshold of 50, so it is old
  // rather than a restart.
  statistics_->IncomingPacket(Header(100, 0, kSsrc + 1), kPacketLength, false);
  StreamStatistician* fresh = statistics_->GetStatistician(kSsrc + 1);
  EXPECT_FALSE(fresh->IsPacketInOrder(94));  // A new stream starts at 50.
}

TEST_F(ReceiveStatisticsTest, MeasuresTheIncomingBitrate) {
  // Two seconds of packets at 50 * 172 * 8 = 68800 bit/s. The tolerance of 1400 is just over one
  // packet of 1376 bits, as the measuring window may hold one more or one less.
  for (uint16_t s = 0; s < 100; ++s) {
    Receive(s);
    clock_.AdvanceTimeMilliseconds(20);
  }
  // 50 packets of 172 bytes a second.
  EXPECT_NEAR(50 * kPacketLength * 8, statistician()->BitrateReceived(), 1400);
}

}  // namespace
}  // namespace webrtc
