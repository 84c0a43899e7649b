/*
 * Collects sample counts, waiting times and outages between two reports and turns them into the
 * figures of NetEqNetworkStatistics. The counters are fed as audio is produced, and
 * IncreaseCounter supplies the time base: its sample count is the denominator of the rates and
 * also drives the two periodic histograms. GetNetworkStatistics computes Q14 rates, where 16384
 * means 1.0, logs if enabled, and then clears the interval. The sum_ fields and report_count_
 * outlive that reset, because the logged averages run over many reports.
 */
#include "webrtc/modules/audio_coding/neteq/statistics_calculator.h"

#include <algorithm>
#include <limits>

#include "webrtc/modules/audio_coding/neteq/neteq_switches.h"
#include "webrtc/rtc_base/checked_div_exact.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {

namespace {

constexpr int64_t kStatusLogIntervalMs = 30000;
// The operators' tables divide by 16383, not 16384.
constexpr uint64_t kStatusDivisor = 16383;
// Turns a Q14 rate into percent: 16384 gives 100 and 4096 gives 25.
constexpr float kQ14ToPercent = 100.0f / 16384.0f;

// Adds a signed correction without going below 0: 100 with -30 gives 70, with -150 gives 0. The
// delta is widened before it is negated, since negating the lowest int would overflow. In the last
// branch a negative delta converts to uint64_t and wraps, which amounts to a subtraction.
void AddClamped(uint64_t* counter, int delta) {
  if (delta < 0 && static_cast<uint64_t>(-static_cast<int64_t>(delta)) > *counter)
    *counter = 0;
  else
    *counter += delta;
}

}  // namespace

StatisticsCalculator::PeriodicUmaLogger::PeriodicUmaLogger(const std::string& uma_name,
                                                           int report_interval_ms, int max_value)
    : uma_name_(uma_name), report_interval_ms_(report_interval_ms), max_value_(max_value) {}

// Reports at most once per call, and logs the metric before Reset clears it. Subtracting the
// interval instead of zeroing the timer keeps the excess: with an interval of 60000, a timer at
// 60010 goes on from 10.
void StatisticsCalculator::PeriodicUmaLogger::AdvanceClock(int step_ms) {
  timer_ += step_ms;
  if (timer_ < report_interval_ms_) return;
  LogToUma(Metric());
  Reset();
  timer_ -= report_interval_ms_;
}

void StatisticsCalculator::PeriodicUmaLogger::LogToUma(int value) const {
  RTC_HISTOGRAM_COUNTS_SPARSE(uma_name_, value, 1, max_value_, 50);
}

// The logging sits in the derived destructors because Metric belongs to the derived class and can
// no longer be reached from the base destructor.
StatisticsCalculator::PeriodicUmaCount::~PeriodicUmaCount() {
  // The unfinished interval counts too.
  LogToUma(Metric());
}

StatisticsCalculator::PeriodicUmaAverage::~PeriodicUmaAverage() {
  LogToUma(Metric());
}

void StatisticsCalculator::PeriodicUmaAverage::RegisterSample(int value) {
  sum_ += value;
  ++counter_;
}

// An interval without samples reports 0, which also avoids dividing by 0.
int StatisticsCalculator::PeriodicUmaAverage::Metric() const {
  return counter_ == 0 ? 0 : static_cast<int>(sum_ / counter_);
}

void StatisticsCalculator::PeriodicUmaAverage::Reset() {
  sum_ = 0.0;
  counter_ = 0;
}

StatisticsCalculator::PacketOutageRecorder::~PacketOutageRecorder() {
  rtc::MutexLock lock(&mutex_);
  durations_.clear();
}

// A start_ms_ of 0 means that no outage is running. Repeated calls keep the first start, so the
// duration covers the whole outage.
void StatisticsCalculator::PacketOutageRecorder::Start(int64_t now_ms) {
  rtc::MutexLock lock(&mutex_);
  if (start_ms_ == 0) start_ms_ = now_ms;
}

void StatisticsCalculator::PacketOutageRecorder::Stop(int64_t now_ms) {
  rtc::MutexLock lock(&mutex_);
  // A Stop without a Start records nothing.
  if (start_ms_ == 0) return;
  durations_.push_back(now_ms - start_ms_);
  start_ms_ = 0;
}

void StatisticsCalculator::PacketOutageRecorder::Reset() {
  rtc::MutexLock lock(&mutex_);
  start_ms_ = 0;
  durations_.clear();
}

// Counts finished outages, those for which Stop has stored a duration.
void StatisticsCalculator::PacketOutageRecorder::AddTo(NetEqNetworkStatistics* stats) {
  rtc::MutexLock lock(&mutex_);
  stats->outage_count = static_cast<uint32_t>(durations_.size());
  for (int64_t duration : durations_) stats->outage_total_ms += duration;
}

// Both histograms report after every 60000 ms of audio, measured by the samples passed to
// IncreaseCounter and not by a wall clock.
StatisticsCalculator::StatisticsCalculator()
    : delayed_packet_outage_counter_("WebRTC.Audio.DelayedPacketOutageEventsPerMinute", 60000,
                                     100),
      excess_buffer_delay_("WebRTC.Audio.AverageExcessBufferDelayMs", 60000, 1000) {}

StatisticsCalculator::~StatisticsCalculator() = default;

// Clears what one report covers. The denominator and the loss and discard counts belong to
// ResetMcu, and the long-running sums are left alone.
void StatisticsCalculator::Reset() {
  max_consecutive_expands_ = 0;
  secondary_decoded_samples_ = 0;
  preemptive_samples_ = 0;
  accelerate_samples_ = 0;
  added_zero_samples_ = 0;
  expanded_speech_samples_ = 0;
  expanded_noise_samples_ = 0;
  waiting_times_.clear();
  outage_recorder_.Reset();
}

// Clears the denominator together with the loss and discard counts measured against it.
void StatisticsCalculator::ResetMcu() {
  timestamps_since_last_report_ = 0;
  discarded_packets_ = 0;
  lost_timestamps_ = 0;
}

void StatisticsCalculator::ExpandedVoiceSamples(size_t num_samples) {
  expanded_speech_samples_ += num_samples;
}

void StatisticsCalculator::ExpandedNoiseSamples(size_t num_samples) {
  expanded_noise_samples_ += num_samples;
}

// Takes back, or adds to, samples counted earlier. The count stays at 0 if more is taken back than
// was counted.
void StatisticsCalculator::ExpandedVoiceSamplesCorrection(int num_samples) {
  AddClamped(&expanded_speech_samples_, num_samples);
}

void StatisticsCalculator::ExpandedNoiseSamplesCorrection(int num_samples) {
  AddClamped(&expanded_noise_samples_, num_samples);
}

void StatisticsCalculator::PreemptiveExpandedSamples(size_t num_samples) {
  preemptive_samples_ += num_samples;
}

void StatisticsCalculator::AcceleratedSamples(size_t num_samples) {
  accelerate_samples_ += num_samples;
}

void StatisticsCalculator::AddZeros(size_t num_samples) {
  added_zero_samples_ += num_samples;
}

void StatisticsCalculator::LostSamples(size_t num_samples) {
  lost_timestamps_ += num_samples;
}

// The argument is signed, so the total may drop below 0; GetNetworkStatistics then treats it as 0.
void StatisticsCalculator::SecondaryDecodedSamples(int num_samples) {
  secondary_decoded_samples_ += num_samples;
}

void StatisticsCalculator::RecordMaxConsecutiveExpands(int count) {
  if (count > max_consecutive_expands_) max_consecutive_expands_ = static_cast<uint16_t>(count);
}

void StatisticsCalculator::IncreaseCounter(size_t num_samples, int fs_hz) {
  // The division must come out even, or the check inside CheckedDivExact fails: 480 samples at
  // 48000 Hz are exactly 10 ms.
  const int time_step_ms = rtc::CheckedDivExact(static_cast<int>(1000 * num_samples), fs_hz);
  delayed_packet_outage_counter_.AdvanceClock(time_step_ms);
  excess_buffer_delay_.AdvanceClock(time_step_ms);
  timestamps_since_last_report_ += static_cast<uint32_t>(num_samples);
  // Without a report for more than 60 seconds of audio, the loss and discard counts start again
  // along with their denominator, so old losses are not measured against a fresh sample count.
  if (timestamps_since_last_report_ > static_cast<uint32_t>(fs_hz * 60)) {
    lost_timestamps_ = 0;
    timestamps_since_last_report_ = 0;
    discarded_packets_ = 0;
  }
}

void StatisticsCalculator::StoreWaitingTime(int waiting_time_ms) {
  excess_buffer_delay_.RegisterSample(waiting_time_ms);
  // The oldest value makes room, so the list never holds more than kLenWaitingTimes entries.
  if (waiting_times_.size() == kLenWaitingTimes) waiting_times_.pop_front();
  waiting_times_.push_back(waiting_time_ms);
}

// Feeds two histograms: the duration goes out at once, while the event itself is counted towards
// the per-minute figure.
void StatisticsCalculator::LogDelayedPacketOutageEvent(int outage_duration_ms) {
  RTC_HISTOGRAM_COUNTS("WebRTC.Audio.DelayedPacketOutageEventMs", outage_duration_ms, 1, 2000,
                       100);
  delayed_packet_outage_counter_.RegisterSample();
}

void StatisticsCalculator::GetNetworkStatistics(int fs_hz, size_t num_samples_in_buffers,
                                                size_t samples_per_packet, int32_t arq_lag_ms,
                                                const DelayManager& delay_manager,
                                                size_t packet_length_samples,
                                                NetEqNetworkStatistics* stats) {
  // Nothing is reset on this path, so the counters go on to the next valid call.
  if (fs_hz <= 0 || !stats) return;

  stats->added_zero_samples = added_zero_samples_;
  stats->current_buffer_size_ms = static_cast<uint16_t>(num_samples_in_buffers * 1000 / fs_hz);
  // Rates below 1 kHz have no whole samples per ms: the packet length is then unknown.
  const int samples_per_ms = fs_hz / 1000;
  // At 48000 Hz there are 48 samples per ms, so a packet of 960 samples lasts 20 ms.
  const int ms_per_packet =
      samples_per_ms > 0 ? static_cast<int>(packet_length_samples / samples_per_ms) : 0;
  // The shift drops the fraction of the target level, which is in 1/256 packets: 640 stands for
  // 2.5 packets, counts as 2, and gives 40 ms with 20 ms packets.
  stats->preferred_buffer_size_ms =
      static_cast<uint16_t>((delay_manager.TargetLevel() >> 8) * ms_per_packet);
  stats->jitter_peaks_found = delay_manager.PeakFound();
  // Clamped before the cast, because converting a double outside the int32_t range is undefined.
  stats->clockdrift_ppm = static_cast<int32_t>(std::clamp<double>(
      delay_manager.EstimatedClockDriftPpm(), std::numeric_limits<int32_t>::min(),
      std::numeric_limits<int32_t>::max()));

  stats->packet_loss_rate = CalculateQ14Ratio(lost_timestamps_, timestamps_since_last_report_);
  // Discards are counted in packets, so they are scaled to samples to match the denominator.
  stats->packet_discard_rate =
      CalculateQ14Ratio(discarded_packets_ * samples_per_packet, timestamps_since_last_report_);
  stats->accelerate_rate = CalculateQ14Ratio(accelerate_samples_, timestamps_since_last_report_);
  stats->preemptive_rate = CalculateQ14Ratio(preemptive_samples_, timestamps_since_last_report_);
  stats->expand_rate = CalculateQ14Ratio(expanded_speech_samples_ + expanded_noise_samples_,
                                         timestamps_since_last_report_);
  stats->speech_expand_rate =
      CalculateQ14Ratio(expanded_speech_samples_, timestamps_since_last_report_);
  // A negative total cast straight to size_t would become huge and be reported as a full rate.
  stats->secondary_decoded_rate = CalculateQ14Ratio(
      secondary_decoded_samples_ > 0 ? static_cast<size_t>(secondary_decoded_samples_) : 0,
      timestamps_since_last_report_);

  stats->max_consecutive_expands = max_consecutive_expands_;
  outage_recorder_.AddTo(stats);

  if (GetNetEqSwitches().enable_audio_25k_3red_nack.load(std::memory_order_relaxed)) {
    // Counted before WriteStatusLines runs, which divides by report_count_.
    ++report_count_;
    sum_discard_rate_ += stats->packet_discard_rate;
    sum_accelerate_rate_ += stats->accelerate_rate;
    sum_preemptive_rate_ += stats->preemptive_rate;
    sum_expand_rate_ += stats->expand_rate;
    sum_speech_expand_rate_ += stats->speech_expand_rate;
    sum_secondary_rate_ += stats->secondary_decoded_rate;
    const int64_t now_ms = rtc::TimeMillis();
    // 0 means that no window is open yet; the first report opens one and logs nothing.
    if (last_status_log_ms_ == 0) {
      last_status_log_ms_ = now_ms;
    } else if (now_ms - last_status_log_ms_ >= kStatusLogIntervalMs) {
      if (rtc::LogMessage::Loggable(rtc::LS_INFO)) WriteStatusLines(*stats);
      // The next window starts where this one ended, not at the log time.
      last_status_log_ms_ += kStatusLogIntervalMs;
    }
  }

  // -1 marks that no packet was waited for, since 0 is a possible waiting time.
  if (waiting_times_.empty()) {
    stats->mean_waiting_time_ms = -1;
    stats->median_waiting_time_ms = -1;
    stats->min_waiting_time_ms = -1;
    stats->max_waiting_time_ms = -1;
  } else {
    // Sorting loses the arrival order that StoreWaitingTime needs to drop the oldest value. That
    // does no harm here because Reset empties the list at the end of this call.
    std::sort(waiting_times_.begin(), waiting_times_.end());
    const size_t size = waiting_times_.size();
    // Both indices meet at the middle of an odd count and take the two middle values of an even
    // one: 10, 20, 30, 50 gives 25.
    stats->median_waiting_time_ms =
        (waiting_times_[(size - 1) / 2] + waiting_times_[size / 2]) / 2;
    stats->min_waiting_time_ms = waiting_times_.front();
    stats->max_waiting_time_ms = waiting_times_.back();
    double sum = 0;
    for (int time : waiting_times_) sum += time;
    stats->mean_waiting_time_ms = static_cast<int>(sum / size);
  }

  sum_current_buffer_ms_ += stats->current_buffer_size_ms;
  sum_preferred_buffer_ms_ += stats->preferred_buffer_size_ms;
  sum_packet_loss_rate_ += stats->packet_loss_rate;
  sum_arq_lag_ms_ += arq_lag_ms;
  sum_max_consecutive_expands_ += stats->max_consecutive_expands;

  if (rtc::LogMessage::Loggable(rtc::LS_VERBOSE)) WriteSummaryLine(*stats, arq_lag_ms);

  // Has to come after the rates and both log writers, which still use this interval's figures.
  ResetMcu();
  Reset();
}

// Needs report_count_ above 0. In both lines "expand" is the rate of speech and noise together,
// while "expand_rate" is that of speech alone. The ssrc is whatever the caller put into stats.
void StatisticsCalculator::WriteStatusLines(const NetEqNetworkStatistics& stats) const {
  // Integer steps, each rounding down: a sum of 4915 over 3 reports gives 1638, then 163800 /
  // 16383 = 9 percent.
  const auto global = [this](uint64_t sum) { return sum / report_count_ * 100 / kStatusDivisor; };
  const auto local = [](uint16_t rate) { return static_cast<int32_t>(rate) * 100 / 16383; };
  RTC_LOG(LS_INFO) << "[" << stats.ssrc << "]:"
                   << " Global neteq status discard:" << global(sum_discard_rate_)
                   << " accelerate:" << global(sum_accelerate_rate_)
                   << " preemptive:" << global(sum_preemptive_rate_)
                   << " expand:" << global(sum_expand_rate_)
                   << " expand_rate:" << global(sum_speech_expand_rate_)
                   << " secondary_rate:" << global(sum_secondary_rate_) << " ref:" << report_count_;
  RTC_LOG(LS_INFO) << "[" << stats.ssrc << "]:"
                   << " Local neteq status discard:" << local(stats.packet_discard_rate)
                   << " accelerate:" << local(stats.accelerate_rate)
                   << " preemptive:" << local(stats.preemptive_rate)
                   << " expand:" << local(stats.expand_rate)
                   << " expand_rate:" << local(stats.speech_expand_rate)
                   << " cumu_expand:" << stats.max_consecutive_expands
                   << " secondary_rate:" << local(stats.secondary_decoded_rate);
}

// "er" and "arqlag" are this report's values and the others are averages over the counted reports.
// "iatms" is the average preferred buffer less the average arq lag.
void StatisticsCalculator::WriteSummaryLine(const NetEqNetworkStatistics& stats,
                                            int32_t arq_lag_ms) const {
  // Before any counted report (switch off) the averages are 0, not a
  // division by 0.
  const float count = static_cast<float>(report_count_);
  const auto average = [count](float sum) { return count > 0 ? sum / count : 0.0f; };
  RTC_LOG(LS_VERBOSE) << "NETEQSTA: er=" << stats.expand_rate * kQ14ToPercent
                      << ", avger=" << average(static_cast<float>(sum_expand_rate_)) * kQ14ToPercent
                      << ", tar=" << average(static_cast<float>(sum_preferred_buffer_ms_))
                      << ", iatms="
                      << average(static_cast<float>(
                             static_cast<int64_t>(sum_preferred_buffer_ms_) - sum_arq_lag_ms_))
                      << ", buf=" << average(static_cast<float>(sum_current_buffer_ms_))
                      << ", arqlag=" << arq_lag_ms
                      << ", excum=" << average(static_cast<float>(sum_max_consecutive_expands_))
                      << ", loss="
                      << average(static_cast<float>(sum_packet_loss_rate_)) * kQ14ToPercent;
}

// A look at the running interval that resets nothing. The result is rounded down: 4096 gives 25.
int StatisticsCalculator::ExpandRatePercentSinceReport() const {
  const uint16_t q14 = CalculateQ14Ratio(expanded_speech_samples_ + expanded_noise_samples_,
                                         timestamps_since_last_report_);
  return (q14 * 100) >> 14;
}

// The order of the two early returns matters: 0 over 0 gives 0, and any other numerator over 0
// gives 16384, so the division never sees a zero denominator. Numerators above the denominator are
// capped at 1.0 as well.
uint16_t StatisticsCalculator::CalculateQ14Ratio(size_t numerator, uint32_t denominator) {
  if (numerator == 0) return 0;
  if (numerator >= denominator) return 1 << 14;
  // Widened to 64 bits so that the shift keeps its high bits. 480 of 48000 gives 7864320 / 48000 =
  // 163, about 1 percent.
  const uint32_t ratio = static_cast<uint32_t>((static_cast<uint64_t>(numerator) << 14) / denominator);
  // A quotient of 1 is reported as 0.
  return ratio < 2 ? 0 : static_cast<uint16_t>(ratio);
}

}  // namespace webrtc
