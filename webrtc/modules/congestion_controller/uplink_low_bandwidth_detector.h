#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_UPLINK_LOW_BANDWIDTH_DETECTOR_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_UPLINK_LOW_BANDWIDTH_DETECTOR_H_

#include <stdint.h>

#include <atomic>

namespace webrtc {

// Raises the process-wide uplink low-bandwidth flag when, under audio
// bandwidth adaptation, the target stays below 20 % of the maximum bitrate
// with a long queue and the sender overshoots for more than 4 s, and clears
// it once the target recovers past 40 %. Not locked; the flag is relaxed.
class UplinkLowBandwidthDetector {
 public:
  // Both borrowed; null switch means off, null flag means nothing to raise.
  UplinkLowBandwidthDetector(const std::atomic<int>* enable_audio_bw_adpt, std::atomic<bool>* flag)
      : enable_audio_bw_adpt_(enable_audio_bw_adpt), flag_(flag) {}
  UplinkLowBandwidthDetector(const UplinkLowBandwidthDetector&) = delete;
  UplinkLowBandwidthDetector& operator=(const UplinkLowBandwidthDetector&) = delete;

  void SetMaxBitrate(int max_bitrate_bps) { max_bitrate_bps_ = max_bitrate_bps; }
  // One estimate update: `queue_delay_ms` is capped at `rtt_ms`.
  void Update(uint32_t target_bitrate_bps, double queue_delay_ms, int64_t rtt_ms, float send_ratio, int64_t now_ms);

  bool low() const { return flag_ && flag_->load(std::memory_order_relaxed); }
  // Below this the target counts as low, bps.
  uint32_t begin_threshold_bps() const;
  // Above this the flag clears, bps.
  uint32_t end_threshold_bps() const;

 private:
  void Set(bool low);

  const std::atomic<int>* const enable_audio_bw_adpt_;
  std::atomic<bool>* const flag_;
  int max_bitrate_bps_ = 1000000;
  int64_t timer_ms_ = -1;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_UPLINK_LOW_BANDWIDTH_DETECTOR_H_
