#ifndef WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_REMOTE_BITRATE_ESTIMATOR_SINGLE_STREAM_H_
#define WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_REMOTE_BITRATE_ESTIMATOR_SINGLE_STREAM_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <map>
#include <vector>

#include "webrtc/modules/remote_bitrate_estimator/aimd_rate_control.h"
#include "webrtc/modules/remote_bitrate_estimator/inter_arrival.h"
#include "webrtc/modules/remote_bitrate_estimator/overuse_detector.h"
#include "webrtc/modules/remote_bitrate_estimator/overuse_estimator.h"
#include "webrtc/modules/rtp_rtcp/include/remote_bitrate_estimator.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/rate_statistics.h"

namespace webrtc {

class Clock;
class RemoteBitrateObserver;

// The receive-side estimator for streams without the absolute send time: one
// delay detector per SSRC over RTP timestamps corrected by the transmission
// time offset. Reports from Process at the feedback interval, and at once on
// a new overuse; the observer is called under the estimator's lock.
class RemoteBitrateEstimatorSingleStream : public RemoteBitrateEstimator {
 public:
  // `observer` (may be null), `clock` and the process's `enable_audio_bw_adpt`
  // switch (null: off) are borrowed and outlive the estimator.
  RemoteBitrateEstimatorSingleStream(RemoteBitrateObserver* observer, const Clock* clock,
                                     const std::atomic<int>* audio_bw_adaptation);
  RemoteBitrateEstimatorSingleStream(const RemoteBitrateEstimatorSingleStream&) = delete;
  RemoteBitrateEstimatorSingleStream& operator=(const RemoteBitrateEstimatorSingleStream&) = delete;
  ~RemoteBitrateEstimatorSingleStream() override;

  void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) override;
  void IncomingPacket(int64_t arrival_time_ms, size_t payload_size, const RtpHeaderInfo& header) override;
  void RemoveStream(uint32_t ssrc) override;
  bool LatestEstimate(std::vector<uint32_t>* ssrcs, uint32_t* bitrate_bps) const override;
  void SetMinBitrate(int min_bitrate_bps) override;
  // 0 before the first Process, then the time left of the report interval.
  int64_t TimeUntilNextProcess() override;
  // Updates the estimate and reports it when valid.
  void Process() override;

 private:
  struct Detector {
    explicit Detector(int64_t now_ms);

    int64_t last_packet_time_ms;
    InterArrival inter_arrival;
    OveruseEstimator estimator;
    OveruseDetector detector;
  };

  void UpdateEstimate(int64_t now_ms) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  std::vector<uint32_t> Ssrcs() const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  const Clock* const clock_;
  RemoteBitrateObserver* const observer_;

  rtc::CriticalSection lock_;
  std::map<uint32_t, Detector> overuse_detectors_ RTC_GUARDED_BY(lock_);
  RateStatistics incoming_bitrate_ RTC_GUARDED_BY(lock_){1000, RateStatistics::kBpsScale};
  uint32_t last_valid_incoming_bitrate_ RTC_GUARDED_BY(lock_) = 0;
  AimdRateControl remote_rate_ RTC_GUARDED_BY(lock_);
  int64_t last_process_time_ RTC_GUARDED_BY(lock_) = -1;
  int64_t process_interval_ms_ RTC_GUARDED_BY(lock_) = 500;
  bool first_packet_recorded_ RTC_GUARDED_BY(lock_) = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_REMOTE_BITRATE_ESTIMATOR_SINGLE_STREAM_H_
