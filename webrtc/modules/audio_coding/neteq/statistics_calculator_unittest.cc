/*
 * Drives a StatisticsCalculator through counted audio, waiting times and outages, then checks the
 * figures from GetNetworkStatistics, the captured log lines and the metrics registry. In the
 * fixture, OneSecond adds fixed shares of the operations and Report reads them and thereby clears
 * them, so a test that wants the same rates twice must call both again. Time for the status lines
 * comes from the fake clock, while the minute-long counters advance only with the samples given to
 * IncreaseCounter.
 */
#include "webrtc/modules/audio_coding/neteq/statistics_calculator.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/audio_coding/neteq/test/scoped_neteq_switches.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

constexpr int kRate = 16000;

class StatisticsCalculatorTest : public ::testing::Test {
 protected:
  NetEqNetworkStatistics Report(int32_t arq_lag_ms = 0) {
    NetEqNetworkStatistics stats;
    // Shows up as the [1234] prefix of the status lines.
    stats.ssrc = 1234;
    stats_.GetNetworkStatistics(kRate, 1600, 320, arq_lag_ms, delay_manager_, 320, &stats);
    return stats;
  }
  // One second of audio with known shares of each operation.
  void OneSecond() {
    // The denominator of the rates below: 1600 / 16000 * 16384 = 1638.4, cut to 1638.
    stats_.IncreaseCounter(16000, kRate);
    stats_.AcceleratedSamples(1600);         // 1638 in Q14.
    stats_.PreemptiveExpandedSamples(800);   // 819.
    stats_.ExpandedVoiceSamples(3200);       // 3276.
    stats_.ExpandedNoiseSamples(1600);       // 4800 in all: 4915.
    stats_.SecondaryDecodedSamples(160);     // 163.
    stats_.RecordMaxConsecutiveExpands(7);
  }

  // Members are built in this order: the fake clock is in place before the others exist, and
  // detector_ and delay_manager_ are given pointers to members declared above them.
  rtc::ScopedFakeClock clock_{int64_t{5000000} * 1000000};
  TickTimer timer_;
  DelayPeakDetector detector_{&timer_};
  DelayManager delay_manager_{50, &detector_, &timer_};
  StatisticsCalculator stats_;
};

TEST(StatisticsCalculatorQ14Test, RatioCases) {
  struct Case {
    size_t numerator;
    uint32_t denominator;
    uint16_t expected;
  };
  // A zero numerator takes precedence over saturation, so 0/0 gives 0 while 7/0 gives 16384
  // without a division.
  const Case cases[] = {{1, 16384, 0}, {2, 16384, 2}, {5, 5, 16384}, {0, 0, 0},
                        {7, 0, 16384}, {1600, 16000, 1638}, {3, 16384, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, StatisticsCalculator::CalculateQ14Ratio(c.numerator, c.denominator))
        << c.numerator << "/" << c.denominator;
}

TEST_F(StatisticsCalculatorTest, RatesBufferFiguresAndAClearedReport) {
  OneSecond();
  // 800 of 16000 samples is 819.2 in Q14, hence the 819 expected below.
  stats_.LostSamples(800);
  const NetEqNetworkStatistics s = Report();
  EXPECT_EQ(100, s.current_buffer_size_ms);    // 1600 samples at 16 kHz.
  EXPECT_EQ(4 * 20, s.preferred_buffer_size_ms);  // Target 4 packets of 320 samples.
  EXPECT_EQ(1638, s.accelerate_rate);
  EXPECT_EQ(819, s.preemptive_rate);
  EXPECT_EQ(4915, s.expand_rate);
  EXPECT_EQ(3276, s.speech_expand_rate);
  EXPECT_EQ(163, s.secondary_decoded_rate);
  EXPECT_EQ(819, s.packet_loss_rate);
  EXPECT_EQ(0, s.packet_discard_rate);
  EXPECT_EQ(7, s.max_consecutive_expands);

  const NetEqNetworkStatistics next = Report();  // Everything per report is gone.
  EXPECT_EQ(0, next.accelerate_rate);
  EXPECT_EQ(0, next.expand_rate);
  EXPECT_EQ(0, next.packet_loss_rate);
  EXPECT_EQ(0, next.max_consecutive_expands);
}

TEST_F(StatisticsCalculatorTest, CorrectionsNeverGoBelowZeroAndAMinuteClearsTheLoss) {
  stats_.IncreaseCounter(16000, kRate);
  stats_.ExpandedVoiceSamples(4);
  // 4 - 10 is held at 0; an unsigned counter would otherwise wrap and saturate the rate at 16384.
  stats_.ExpandedVoiceSamplesCorrection(-10);
  stats_.ExpandedNoiseSamples(3);
  stats_.ExpandedNoiseSamplesCorrection(-2);
  NetEqNetworkStatistics s = Report();
  EXPECT_EQ(0, s.speech_expand_rate);
  EXPECT_EQ(StatisticsCalculator::CalculateQ14Ratio(1, 16000), s.expand_rate);

  stats_.LostSamples(1000);
  // Without the clearing, 1000 lost out of 61 * 16000 = 976000 samples would still give 16 in Q14,
  // so the 0 cannot come from rounding down.
  for (int i = 0; i < 61; ++i) stats_.IncreaseCounter(16000, kRate);  // Past one minute.
  s = Report();
  EXPECT_EQ(0, s.packet_loss_rate);
}

TEST(StatisticsCalculatorDeathTest, InexactStepsAreACallersFault) {
  StatisticsCalculator stats;
  // 161 samples at 16 kHz last 10.0625 ms, which is no whole number of milliseconds.
  EXPECT_DEATH(stats.IncreaseCounter(161, 16000), "is not evenly divisible by");
}

TEST_F(StatisticsCalculatorTest, WaitingTimes) {
  // With no waiting time stored the four figures are -1, which keeps "no data" apart from a real
  // wait of 0 ms.
  NetEqNetworkStatistics s = Report();
  EXPECT_EQ(-1, s.mean_waiting_time_ms);
  EXPECT_EQ(-1, s.median_waiting_time_ms);
  EXPECT_EQ(-1, s.min_waiting_time_ms);
  EXPECT_EQ(-1, s.max_waiting_time_ms);

  // Stored out of order, since the median needs sorted values: 10, 20, 30, 40 give (20 + 30) / 2 =
  // 25, and the mean is 100 / 4 = 25.
  for (int t : {40, 10, 30, 20}) stats_.StoreWaitingTime(t);
  s = Report();
  EXPECT_EQ(25, s.median_waiting_time_ms);
  EXPECT_EQ(10, s.min_waiting_time_ms);
  EXPECT_EQ(40, s.max_waiting_time_ms);
  EXPECT_EQ(25, s.mean_waiting_time_ms);

  // The report above emptied the list, so this is the oldest of 101 values; were it kept, the
  // maximum would be 1000.
  stats_.StoreWaitingTime(1000);
  for (int i = 0; i < 100; ++i) stats_.StoreWaitingTime(5);  // The 101st pushes the first out.
  s = Report();
  EXPECT_EQ(5, s.max_waiting_time_ms);
  EXPECT_EQ(5, s.median_waiting_time_ms);
}

TEST_F(StatisticsCalculatorTest, OutagesAreAddedToWhatTheCallerPassed) {
  stats_.outage_recorder().Start(1000);
  // A restart here would make the first outage 1250 - 1100 = 150 ms instead of 250.
  stats_.outage_recorder().Start(1100);  // Already running.
  stats_.outage_recorder().Stop(1250);
  stats_.outage_recorder().Start(2000);
  stats_.outage_recorder().Stop(2040);
  NetEqNetworkStatistics s;
  s.outage_total_ms = 10;
  stats_.GetNetworkStatistics(kRate, 0, 320, 0, delay_manager_, 320, &s);
  EXPECT_EQ(2u, s.outage_count);
  EXPECT_EQ(10 + 250 + 40, s.outage_total_ms);
  // A fresh struct, because outages are added to whatever it holds; the count of 0 then shows that
  // the first call emptied the recorder.
  NetEqNetworkStatistics again;
  stats_.GetNetworkStatistics(kRate, 0, 320, 0, delay_manager_, 320, &again);
  EXPECT_EQ(0u, again.outage_count);
  stats_.GetNetworkStatistics(0, 0, 320, 0, delay_manager_, 320, &again);  // Rate 0: nothing.
  stats_.GetNetworkStatistics(kRate, 0, 320, 0, delay_manager_, 320, nullptr);
}

TEST_F(StatisticsCalculatorTest, StatusLinesEvery30SecondsWhileTheSwitchIsOn) {
  test::ScopedNetEqSwitches switches(0, 0, true);
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  // The percentages lose their fraction: 1638 * 100 / 16384 is 9.998 and prints as 9, 819 gives 4,
  // 3276 gives 19 and 163 gives 0. The number after "ref:" is the count of reports so far,
  // appended for each step.
  const std::string global =
      "[1234]: Global neteq status discard:0 accelerate:9 preemptive:4 expand:30 expand_rate:19 "
      "secondary_rate:0 ref:";
  const std::string local =
      "[1234]: Local neteq status discard:0 accelerate:9 preemptive:4 expand:30 expand_rate:19 "
      "cumu_expand:7 secondary_rate:0";
  struct Step {
    int advance_ms;
    int report_count_if_logged;  // 0: no lines.
  };
  // At 160000 ms the window start moves only from 60000 to 90000, so the last step, with no
  // advance at all, is 70000 ms past it and logs again.
  const Step steps[] = {
      {0, 0},       // First report: starts the window.
      {29999, 0},
      {6, 3},       // 30005 ms: lines; the next window starts at 30000.
      {29994, 0},   // 59999.
      {1, 5},       // 60000.
      {100000, 6},  // Late: one pair, the window steps by exactly 30 s.
      {0, 7},       // Still behind: the next step logs at once.
  };
  for (const Step& step : steps) {
    clock_.AdvanceTimeMillis(step.advance_ms);
    // Lines from the previous step would spoil the counts of 0 and 1 below.
    log.Clear();
    OneSecond();
    Report();
    if (step.report_count_if_logged) {
      EXPECT_EQ(1, log.CountExact(global + std::to_string(step.report_count_if_logged)));
      EXPECT_EQ(1, log.CountExact(local));
    } else {
      EXPECT_EQ(0, log.Count("neteq status"));
    }
  }
}

TEST_F(StatisticsCalculatorTest, SummaryLineWithoutCountedReportsPrintsZeroAverages) {
  kiv_test::CapturingLogSink log;
  OneSecond();
  // er comes from this report alone: 4915 * 100 / 16384 = 29.9988. With the switch off no report
  // is counted, so the averages print 0, excum included although 7 was recorded.
  Report(5);
  EXPECT_EQ(1, log.CountExact(
                   "NETEQSTA: er=29.9988, avger=0, tar=0, iatms=0, buf=0, arqlag=5, excum=0, "
                   "loss=0"));
  EXPECT_EQ(0, log.Count("neteq status"));  // Switch off.
}

TEST_F(StatisticsCalculatorTest, SummaryLineAveragesOverCountedReports) {
  test::ScopedNetEqSwitches switches(0, 0, true);
  kiv_test::CapturingLogSink log;
  OneSecond();
  // This report prints iatms=(80 - 30) / 1 = 50 and arqlag=30, so the exact line below can match
  // the second report only.
  Report(30);
  OneSecond();
  Report(50);
  // tar 80, buf 100, lag 30 then 50: iatms = (160 - 80) / 2.
  EXPECT_EQ(1, log.CountExact(
                   "NETEQSTA: er=29.9988, avger=29.9988, tar=80, iatms=40, buf=100, arqlag=50, "
                   "excum=7, loss=0"));
}

TEST(StatisticsCalculatorHistogramTest, ThreeHistogramsThroughTheMetricsRegistry) {
  metrics::Enable();
  metrics::Reset();
  {
    // The inner scope ends the calculator's life before the last checks, which need its destructor
    // to have run.
    StatisticsCalculator stats;
    // An event is written at once and also counted for the per-minute histogram, where the two
    // calls show up as one sample of 2.
    stats.LogDelayedPacketOutageEvent(150);
    stats.LogDelayedPacketOutageEvent(2500);  // Clamped to the top bucket.
    stats.StoreWaitingTime(30);
    stats.StoreWaitingTime(50);
    for (int i = 0; i < 6000; ++i) stats.IncreaseCounter(160, 16000);  // 60 s.
    EXPECT_EQ(1, metrics::NumEvents("WebRTC.Audio.DelayedPacketOutageEventMs", 150));
    EXPECT_EQ(2, metrics::NumSamples("WebRTC.Audio.DelayedPacketOutageEventMs"));
    EXPECT_EQ(1, metrics::NumEvents("WebRTC.Audio.DelayedPacketOutageEventsPerMinute", 2));
    EXPECT_EQ(1, metrics::NumEvents("WebRTC.Audio.AverageExcessBufferDelayMs", 40));
    stats.StoreWaitingTime(70);
  }
  // Destruction writes the unfinished interval.
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Audio.AverageExcessBufferDelayMs", 70));
  // One sample of 2 from the full minute and one of 0 from the destructor, as no outage followed.
  EXPECT_EQ(2, metrics::NumSamples("WebRTC.Audio.DelayedPacketOutageEventsPerMinute"));
  metrics::Reset();
}

}  // namespace
}  // namespace webrtc
