#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_STATISTICS_CALCULATOR_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_STATISTICS_CALCULATOR_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

#include "webrtc/modules/audio_coding/neteq/delay_manager.h"
#include "webrtc/modules/audio_coding/neteq/neteq_types.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// Counts what NetEq does to the stream (expanded, stretched, lost and
// redundant samples, packet waiting times, decoder outages) and turns the
// counts into the network statistics. It also keeps running sums over all
// reports for the operators' status lines (every 30 s while the
// enable_audio_25k_3red_nack switch is on) and the verbose "NETEQSTA" line,
// and feeds three usage histograms. Called under NetEq's lock.
class StatisticsCalculator {
 public:
  // Durations of the periods in which the decoder found no packet.
  class PacketOutageRecorder {
   public:
    PacketOutageRecorder() = default;
    PacketOutageRecorder(const PacketOutageRecorder&) = delete;
    PacketOutageRecorder& operator=(const PacketOutageRecorder&) = delete;
    virtual ~PacketOutageRecorder();

    // Starts a period unless one is running.
    void Start(int64_t now_ms);
    // Ends the running period.
    void Stop(int64_t now_ms);
    void Reset();
    // The recorded periods' count and total, added to `stats`.
    void AddTo(NetEqNetworkStatistics* stats);

   private:
    rtc::Mutex mutex_;
    int64_t start_ms_ RTC_GUARDED_BY(mutex_) = 0;
    std::vector<int64_t> durations_ RTC_GUARDED_BY(mutex_);
  };

  static constexpr size_t kLenWaitingTimes = 100;

  StatisticsCalculator();
  StatisticsCalculator(const StatisticsCalculator&) = delete;
  StatisticsCalculator& operator=(const StatisticsCalculator&) = delete;
  virtual ~StatisticsCalculator();

  // Per-report counters back to 0; waiting times and outages emptied.
  void Reset();
  // The loss counters back to 0.
  void ResetMcu();

  void ExpandedVoiceSamples(size_t num_samples);
  void ExpandedNoiseSamples(size_t num_samples);
  // Never below 0.
  void ExpandedVoiceSamplesCorrection(int num_samples);
  void ExpandedNoiseSamplesCorrection(int num_samples);
  void PreemptiveExpandedSamples(size_t num_samples);
  void AcceleratedSamples(size_t num_samples);
  void AddZeros(size_t num_samples);
  void LostSamples(size_t num_samples);
  void SecondaryDecodedSamples(int num_samples);
  void RecordMaxConsecutiveExpands(int count);
  // Advances the histogram timers by the samples' duration (an exact ms
  // count, else a caller's fault); a minute of samples clears the loss counts.
  void IncreaseCounter(size_t num_samples, int fs_hz);
  void StoreWaitingTime(int waiting_time_ms);
  virtual void LogDelayedPacketOutageEvent(int outage_duration_ms);

  PacketOutageRecorder& outage_recorder() { return outage_recorder_; }

  // Fills `stats` (outages added to what it holds), writes the log lines
  // and starts a new report. `packet_length_samples` is the decision
  // logic's packet length.
  void GetNetworkStatistics(int fs_hz, size_t num_samples_in_buffers,
                            size_t samples_per_packet, int32_t arq_lag_ms,
                            const DelayManager& delay_manager, size_t packet_length_samples,
                            NetEqNetworkStatistics* stats);

  // 0 for 0, 16384 for numerator >= denominator, else the Q14 quotient
  // with a quotient of 1 reported as 0.
  // Expanded speech and noise samples per timestamp since the last report,
  // in percent (the "NetEQPackets IN" line's expdrate).
  int ExpandRatePercentSinceReport() const;
  static uint16_t CalculateQ14Ratio(size_t numerator, uint32_t denominator);

 private:
  // A histogram written every report_interval_ms of audio.
  class PeriodicUmaLogger {
   public:
    PeriodicUmaLogger(const std::string& uma_name, int report_interval_ms, int max_value);
    PeriodicUmaLogger(const PeriodicUmaLogger&) = delete;
    PeriodicUmaLogger& operator=(const PeriodicUmaLogger&) = delete;
    virtual ~PeriodicUmaLogger() = default;
    void AdvanceClock(int step_ms);

   protected:
    void LogToUma(int value) const;
    virtual int Metric() const = 0;
    virtual void Reset() = 0;

    const std::string uma_name_;
    const int report_interval_ms_;
    const int max_value_;
    int timer_ = 0;
  };

  class PeriodicUmaCount final : public PeriodicUmaLogger {
   public:
    using PeriodicUmaLogger::PeriodicUmaLogger;
    ~PeriodicUmaCount() override;
    void RegisterSample() { ++counter_; }

   protected:
    int Metric() const override { return counter_; }
    void Reset() override { counter_ = 0; }

   private:
    int counter_ = 0;
  };

  class PeriodicUmaAverage final : public PeriodicUmaLogger {
   public:
    using PeriodicUmaLogger::PeriodicUmaLogger;
    ~PeriodicUmaAverage() override;
    void RegisterSample(int value);

   protected:
    int Metric() const override;
    void Reset() override;

   private:
    double sum_ = 0.0;
    int counter_ = 0;
  };

  void WriteStatusLines(const NetEqNetworkStatistics& stats) const;
  void WriteSummaryLine(const NetEqNetworkStatistics& stats, int32_t arq_lag_ms) const;

  PacketOutageRecorder outage_recorder_;
  uint64_t report_count_ = 0;
  int64_t last_status_log_ms_ = 0;
  uint64_t sum_discard_rate_ = 0;
  uint64_t sum_accelerate_rate_ = 0;
  uint64_t sum_preemptive_rate_ = 0;
  uint64_t sum_expand_rate_ = 0;
  uint64_t sum_speech_expand_rate_ = 0;
  uint64_t sum_secondary_rate_ = 0;
  uint64_t sum_packet_loss_rate_ = 0;
  uint64_t sum_current_buffer_ms_ = 0;
  uint64_t sum_preferred_buffer_ms_ = 0;
  int64_t sum_arq_lag_ms_ = 0;
  uint64_t sum_max_consecutive_expands_ = 0;
  uint64_t preemptive_samples_ = 0;
  uint64_t accelerate_samples_ = 0;
  uint64_t added_zero_samples_ = 0;
  uint64_t expanded_speech_samples_ = 0;
  uint64_t expanded_noise_samples_ = 0;
  uint64_t discarded_packets_ = 0;
  uint64_t lost_timestamps_ = 0;
  uint16_t max_consecutive_expands_ = 0;
  uint32_t timestamps_since_last_report_ = 0;
  int secondary_decoded_samples_ = 0;
  std::deque<int> waiting_times_;
  PeriodicUmaCount delayed_packet_outage_counter_;
  PeriodicUmaAverage excess_buffer_delay_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_STATISTICS_CALCULATOR_H_
