#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_WRAPPING_BITRATE_ESTIMATOR_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_WRAPPING_BITRATE_ESTIMATOR_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/remote_bitrate_estimator.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

class Clock;
class RemoteBitrateObserver;

// Runs the receive-side estimator that the packets' header extensions call
// for: the absolute-send-time one as soon as a packet carries that time, the
// single-stream one again after 30 packets in a row without it. Every
// operation is forwarded to the current estimator under one lock.
class WrappingBitrateEstimator : public RemoteBitrateEstimator {
 public:
  // `observer`, `clock` and the process's `enable_audio_bw_adpt` switch
  // (null: off), which both estimators' rate control reads, are borrowed and
  // outlive the estimator.
  WrappingBitrateEstimator(RemoteBitrateObserver* observer, const Clock* clock,
                           const std::atomic<int>* audio_bw_adaptation);
  WrappingBitrateEstimator(const WrappingBitrateEstimator&) = delete;
  WrappingBitrateEstimator& operator=(const WrappingBitrateEstimator&) = delete;
  ~WrappingBitrateEstimator() override;

  void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) override;
  // Picks the estimator from the header first.
  void IncomingPacket(int64_t arrival_time_ms, size_t payload_size, const RtpHeaderInfo& header) override;
  void RemoveStream(uint32_t ssrc) override;
  bool LatestEstimate(std::vector<uint32_t>* ssrcs, uint32_t* bitrate_bps) const override;
  // Forwarded, and given again to every estimator switched to later.
  void SetMinBitrate(int min_bitrate_bps) override;
  int64_t TimeUntilNextProcess() override;
  void Process() override;

  // Whether the absolute-send-time estimator runs now.
  bool using_absolute_send_time() const;

 private:
  void PickEstimatorFromHeader(const RtpHeaderInfo& header) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void PickEstimator() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  RemoteBitrateObserver* const observer_;
  const Clock* const clock_;
  const std::atomic<int>* const audio_bw_adaptation_;
  rtc::CriticalSection lock_;
  std::unique_ptr<RemoteBitrateEstimator> estimator_ RTC_GUARDED_BY(lock_);
  bool using_absolute_send_time_ RTC_GUARDED_BY(lock_) = false;
  uint32_t packets_since_absolute_send_time_ RTC_GUARDED_BY(lock_) = 0;
  int min_bitrate_bps_ RTC_GUARDED_BY(lock_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_WRAPPING_BITRATE_ESTIMATOR_H_
