#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_DELAY_MANAGER_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_DELAY_MANAGER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/audio_coding/neteq/delay_peak_detector.h"
#include "webrtc/modules/audio_coding/neteq/tick_timer.h"
#include "webrtc/modules/congestion_controller/bbr/windowed_max_filter.h"

namespace webrtc {

// Estimates how much audio NetEq should hold (the target level, Q8 packets)
// from the packets' inter-arrival times: a forgetting histogram with
// delay-peak detection, a cumulative inter-arrival sum with 30 s and 600 s
// windowed maxima that raise low targets, and the NACK tracker's ARQ lag as
// extra delay. The SDK switches (NetEqSwitches) choose the variants.
class DelayManager {
 public:
  using IATVector = std::vector<int>;

  static constexpr int kIatVectorSize = 65;  // Inter-arrival times 0..64 packets.

  // `peak_detector` and `tick_timer` are borrowed and outlive the manager.
  DelayManager(size_t max_packets_in_buffer, DelayPeakDetector* peak_detector,
               const TickTimer* tick_timer);
  DelayManager(const DelayManager&) = delete;
  DelayManager& operator=(const DelayManager&) = delete;
  virtual ~DelayManager();

  // The histogram, Q30 probabilities.
  virtual const IATVector& iat_vector() const { return iat_vector_; }
  // Takes one speech packet; -1 for a rate <= 0.
  virtual int Update(uint16_t sequence_number, uint32_t timestamp, int sample_rate_hz);
  virtual int CalculateTargetLevel(int iat_packets);
  // -1 for a length <= 0.
  virtual int SetPacketAudioLength(int length_ms);
  virtual void Reset();
  virtual double EstimatedClockDriftPpm() const;
  virtual bool PeakFound() const;
  virtual void ResetPacketIatCount();
  // The decision logic's window around the target, Q8.
  virtual void BufferLimits(int* lower_limit, int* higher_limit) const;
  virtual int TargetLevel() const { return target_level_; }
  virtual void LastDecodedWasCngOrDtmf(bool it_was);
  virtual void RegisterEmptyPacket() { ++last_seq_no_; }
  virtual bool SetMinimumDelay(int delay_ms);
  virtual bool SetMaximumDelay(int delay_ms);
  virtual int least_required_delay_ms() const { return least_required_delay_ms_; }
  virtual int base_target_level() const { return base_target_level_; }
  virtual void set_streaming_mode(bool value) { streaming_mode_ = value; }
  virtual int last_pack_cng_or_dtmf() const { return last_pack_cng_or_dtmf_; }
  virtual void set_last_pack_cng_or_dtmf(int value) { last_pack_cng_or_dtmf_ = value; }

  // The ARQ extra delay, never negative.
  void SetExtraDelay(int delay_ms) { extra_delay_ms_ = delay_ms > 0 ? delay_ms : 0; }
  int extra_delay_ms() const { return extra_delay_ms_; }
  // The last inter-arrival time in packets, at least 0.
  int last_iat_packets() const { return last_iat_packets_; }
  int iat_cumulative_sum() const { return iat_cumulative_sum_; }
  int max_iat_cumulative_sum() const { return max_iat_cumulative_sum_; }

 private:
  void UpdateCumulativeSum(int iat_packets, int packet_len_ms);
  void UpdateHistogram(size_t iat_packets);
  void LimitTargetLevel();

  bool first_packet_received_ = false;
  const size_t max_packets_in_buffer_;
  IATVector iat_vector_;
  int iat_factor_ = 0;  // Q15.
  const TickTimer* const tick_timer_;
  std::unique_ptr<TickTimer::Stopwatch> packet_iat_stopwatch_;
  int base_target_level_ = 4;
  int target_level_ = 1024;  // Q8.
  int packet_len_ms_ = 0;
  bool streaming_mode_ = false;
  uint16_t last_seq_no_ = 0;
  uint32_t last_timestamp_ = 0;
  int minimum_delay_ms_ = 0;
  int least_required_delay_ms_ = 1024;
  int maximum_delay_ms_ = 1024;
  int iat_cumulative_sum_ = 0;  // Q8.
  int max_iat_cumulative_sum_ = 0;  // Q8.
  std::unique_ptr<TickTimer::Stopwatch> max_iat_stopwatch_;
  DelayPeakDetector* const peak_detector_;
  int last_pack_cng_or_dtmf_ = 1;
  int extra_delay_ms_ = 0;
  int last_iat_packets_ = 0;
  WindowedMaxFilter<int64_t> cumsum_max_30s_;
  WindowedMaxFilter<int64_t> cumsum_max_600s_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_DELAY_MANAGER_H_
